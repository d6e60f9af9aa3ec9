# The Qt widgets (PictureWidget, FormWidget) and the Qt Designer plugin.
find_package(Qt6 REQUIRED COMPONENTS Widgets UiPlugin Designer)
file(GLOB OMBRIX_WIDGETS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/*.cpp ${CMAKE_SOURCE_DIR}/xpPicture/widgets/*.h)
add_library(OmbrixPictureWidgets SHARED ${OMBRIX_WIDGETS_SOURCES})
add_library(OmbrixPicture::Widgets ALIAS OmbrixPictureWidgets)
set_target_properties(OmbrixPictureWidgets PROPERTIES AUTOMOC ON
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME Widgets)
ombrix_run_path(OmbrixPictureWidgets "$ORIGIN")  # beside the Qt backend it loads
target_link_libraries(OmbrixPictureWidgets PUBLIC OmbrixPicture Qt6::Widgets PRIVATE OmbrixPictureQt)
ombrix_in_layer(OmbrixPictureWidgets widgets)

# Installed into Qt's own designer plugin folder (below the install prefix,
# so that a prefix of Qt's own puts it where Designer looks); overridable.
set(OMBRIX_DESIGNER_PLUGIN_DIR "${QT6_INSTALL_PLUGINS}/designer" CACHE STRING
  "Where cmake --install puts the Qt Designer plugin (relative: below the install prefix)")
if(IS_ABSOLUTE "${OMBRIX_DESIGNER_PLUGIN_DIR}")
  set(OMBRIX_DESIGNER_FULL_DIR "${OMBRIX_DESIGNER_PLUGIN_DIR}")
else()
  set(OMBRIX_DESIGNER_FULL_DIR "${CMAKE_INSTALL_PREFIX}/${OMBRIX_DESIGNER_PLUGIN_DIR}")
endif()
file(RELATIVE_PATH OMBRIX_DESIGNER_TO_LIB "${OMBRIX_DESIGNER_FULL_DIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
add_library(OmbrixPictureDesigner MODULE
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/designer/PictureWidgetPlugin.cpp
  ${CMAKE_SOURCE_DIR}/xpPicture/widgets/designer/designer.qrc)
set_target_properties(OmbrixPictureDesigner PROPERTIES AUTOMOC ON AUTORCC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/designer)
ombrix_run_path(OmbrixPictureDesigner "$ORIGIN/${OMBRIX_DESIGNER_TO_LIB}" "$ORIGIN/../lib")
# Designer's own interfaces: the form window (canvas or not) and the task menu.
target_link_libraries(OmbrixPictureDesigner PRIVATE OmbrixPictureWidgets Qt6::UiPlugin Qt6::Designer)
ombrix_in_layer(OmbrixPictureDesigner widgets)
install(TARGETS OmbrixPictureDesigner LIBRARY DESTINATION ${OMBRIX_DESIGNER_PLUGIN_DIR} COMPONENT qt)
