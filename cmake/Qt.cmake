# SPDX-License-Identifier: MIT
# The Qt 6 desktop backend: a library of its own beside the main one, so that
# programs without a real desktop do not load Qt. The tool loads it when a
# command first shows a window.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
file(GLOB OMBRIX_QT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/xpPicture/platform/qt/*.cpp)
add_library(OmbrixPictureQt SHARED ${OMBRIX_QT_SOURCES})
set_target_properties(OmbrixPictureQt PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_link_libraries(OmbrixPictureQt PUBLIC OmbrixPicture PRIVATE Qt6::Widgets PkgConfig::XCB)
ombrix_in_layer(OmbrixPictureQt qt)
ombrix_run_path(OmbrixPictureQt "$ORIGIN")
add_dependencies(${OMBRIX_DESKTOP_TOOL} OmbrixPictureQt)
target_link_libraries(${OMBRIX_DESKTOP_TOOL} PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(${OMBRIX_DESKTOP_TOOL} PRIVATE OMBRIX_HAVE_QT=1
  OMBRIX_QT_LIBRARY="$<TARGET_SONAME_FILE_NAME:OmbrixPictureQt>")
# The tool loads the backend by its soname: no link name is installed. The
# widgets' exported targets name it (cmake/Install.cmake).
install(TARGETS OmbrixPictureQt EXPORT OmbrixPictureWidgetsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qt NAMELINK_SKIP)
