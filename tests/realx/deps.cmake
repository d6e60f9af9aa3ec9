# The real-X tests start Xvfb themselves, drive the pointer through XTest and
# read the screen back with XGetImage; realx_probe is the plain X client the
# harness is checked against.
pkg_check_modules(REALX_X11 REQUIRED IMPORTED_TARGET x11 xtst xfixes)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::REALX_X11)
add_executable(realx_probe ${CMAKE_CURRENT_LIST_DIR}/probe/probe.cpp)
target_link_libraries(realx_probe PRIVATE PkgConfig::REALX_X11)
set_target_properties(realx_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_REALX_PROBE="$<TARGET_FILE:realx_probe>")
add_dependencies(${TEST_TARGET} realx_probe ombrix)
# `ombrix show` needs the Qt backend; without it only the harness is tested.
target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_REALX_SHOW=$<BOOL:${OMBRIX_QT}>)
# libpng reads the headless desktop's screenshots back.
pkg_check_modules(REALX_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::REALX_LIBPNG)
# A Qt application with two PictureWidgets in a layout.
if(OMBRIX_QT)
  add_executable(realx_widgets_app ${CMAKE_CURRENT_LIST_DIR}/widgets/app.cpp)
  target_link_libraries(realx_widgets_app PRIVATE OmbrixPictureWidgets Qt6::Widgets)
  set_target_properties(realx_widgets_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
  add_dependencies(${TEST_TARGET} realx_widgets_app)
  target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_REALX_WIDGETS_APP="$<TARGET_FILE:realx_widgets_app>")
  # A second program that starts drags with files and text.
  add_executable(realx_drag_source ${CMAKE_CURRENT_LIST_DIR}/dragsource/source.cpp)
  target_link_libraries(realx_drag_source PRIVATE Qt6::Widgets)
  set_target_properties(realx_drag_source PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
  add_dependencies(${TEST_TARGET} realx_drag_source)
  target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_REALX_DRAG_SOURCE="$<TARGET_FILE:realx_drag_source>")
endif()
# Real Qt Designer with the plugin from this build, and a program that loads
# the form it saved with QUiLoader.
if(OMBRIX_QT)
  find_package(Qt6 REQUIRED COMPONENTS UiTools)
  find_program(OMBRIX_QT_DESIGNER designer HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin NO_DEFAULT_PATH)
  add_executable(realx_ui_viewer ${CMAKE_CURRENT_LIST_DIR}/designer/viewer.cpp)
  target_link_libraries(realx_ui_viewer PRIVATE OmbrixPictureWidgets Qt6::Widgets Qt6::UiTools)
  set_target_properties(realx_ui_viewer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
  add_dependencies(${TEST_TARGET} realx_ui_viewer OmbrixPictureDesigner)
  if(OMBRIX_QT_DESIGNER)
    # A sanitized plugin in Designer, a program built without: the
    # sanitizers' run-time libraries go in first.
    set(OMBRIX_REALX_PRELOAD "")
    if(OMBRIX_SANITIZE)
      foreach(runtime libasan.so libubsan.so)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(path "${path}" REALPATH)
        list(APPEND OMBRIX_REALX_PRELOAD "${path}")
      endforeach()
      list(JOIN OMBRIX_REALX_PRELOAD ":" OMBRIX_REALX_PRELOAD)
    endif()
    target_compile_definitions(${TEST_TARGET} PRIVATE
      OMBRIX_REALX_PRELOAD="${OMBRIX_REALX_PRELOAD}"
      OMBRIX_REALX_UI_VIEWER="$<TARGET_FILE:realx_ui_viewer>"
      OMBRIX_REALX_DESIGNER="${OMBRIX_QT_DESIGNER}"
      OMBRIX_REALX_DESIGNER_PLUGINS="$<TARGET_FILE_DIR:OmbrixPictureDesigner>"
      OMBRIX_REALX_FORMS="${CMAKE_SOURCE_DIR}/tests/widgets/forms")
  else()
    message(WARNING "Qt Designer not found (designer-qt6): the real-Designer test is left out")
  endif()
endif()
