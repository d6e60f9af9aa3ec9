# The Qt widgets (PictureWidget, FormWidget) and the Qt Designer plugin.
find_package(Qt6 REQUIRED COMPONENTS Widgets UiPlugin)
file(GLOB OMBRIX_WIDGETS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/*.cpp ${CMAKE_SOURCE_DIR}/xpPicture/widgets/*.h)
add_library(OmbrixPictureWidgets SHARED ${OMBRIX_WIDGETS_SOURCES})
add_library(OmbrixPicture::Widgets ALIAS OmbrixPictureWidgets)
set_target_properties(OmbrixPictureWidgets PROPERTIES AUTOMOC ON
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME Widgets)
target_link_libraries(OmbrixPictureWidgets PUBLIC OmbrixPicture Qt6::Widgets PRIVATE OmbrixPictureQt)

# Installed into Qt's own designer plugin folder (below the install prefix,
# so that a prefix of Qt's own puts it where Designer looks); overridable.
set(OMBRIX_DESIGNER_PLUGIN_DIR "${QT6_INSTALL_PLUGINS}/designer" CACHE STRING
  "Where cmake --install puts the Qt Designer plugin (relative: below the install prefix)")
add_library(OmbrixPictureDesigner MODULE
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/designer/PictureWidgetPlugin.cpp
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/designer/designer.qrc)
set_target_properties(OmbrixPictureDesigner PROPERTIES AUTOMOC ON AUTORCC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/designer
  INSTALL_RPATH "${CMAKE_INSTALL_FULL_LIBDIR}")
target_link_libraries(OmbrixPictureDesigner PRIVATE OmbrixPictureWidgets Qt6::UiPlugin)
install(TARGETS OmbrixPictureDesigner LIBRARY DESTINATION ${OMBRIX_DESIGNER_PLUGIN_DIR})
