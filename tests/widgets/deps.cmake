# PictureWidget, FormWidget and the Designer plugin on Qt's offscreen
# platform, with Designer's own form editor in the test for the canvas, its
# reader and writer and the task menu; uiapp and uiform are programs built
# by uic from forms that use the widget.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test UiPlugin UiTools Designer)
# The form editor's components (QDesignerComponents): Qt's CMake target for
# them names private header folders that Debian does not ship, so the
# library itself, beside Qt's Designer library.
find_library(OMBRIX_QT_DESIGNER_COMPONENTS Qt6DesignerComponents REQUIRED
  HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS})
target_link_libraries(${TEST_TARGET} PRIVATE OmbrixPictureWidgets OmbrixPictureQt Qt6::Widgets Qt6::Test Qt6::UiPlugin
  Qt6::UiTools Qt6::Designer ${OMBRIX_QT_DESIGNER_COMPONENTS})
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/forms/forms.qrc)
set_target_properties(${TEST_TARGET} PROPERTIES AUTORCC ON)
add_executable(widgets_uiapp ${CMAKE_CURRENT_LIST_DIR}/uiapp/main.cpp ${CMAKE_CURRENT_LIST_DIR}/uiapp/window.ui)
set_target_properties(widgets_uiapp PROPERTIES AUTOUIC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
target_link_libraries(widgets_uiapp PRIVATE OmbrixPictureWidgets Qt6::Widgets)
add_executable(widgets_uiform ${CMAKE_CURRENT_LIST_DIR}/uiform/main.cpp ${CMAKE_CURRENT_LIST_DIR}/forms/state.ui
  ${CMAKE_CURRENT_LIST_DIR}/forms/forms.qrc)
set_target_properties(widgets_uiform PROPERTIES AUTOUIC ON AUTORCC ON
  AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_LIST_DIR}/forms RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
target_link_libraries(widgets_uiform PRIVATE OmbrixPictureWidgets Qt6::Widgets Qt6::Test)
target_include_directories(widgets_uiform PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(${TEST_TARGET} widgets_uiapp widgets_uiform OmbrixPictureDesigner)
target_compile_definitions(${TEST_TARGET} PRIVATE
  OMBRIX_WIDGETS_UIAPP="$<TARGET_FILE:widgets_uiapp>"
  OMBRIX_WIDGETS_UIFORM="$<TARGET_FILE:widgets_uiform>"
  OMBRIX_WIDGETS_FORMS="${CMAKE_CURRENT_LIST_DIR}/forms"
  OMBRIX_DESIGNER_PLUGIN="$<TARGET_FILE:OmbrixPictureDesigner>")
# The accessibility tests build a bridge of Qt's readers into the program.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/AccessibleEvents.h)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
target_compile_definitions(${TEST_TARGET} PRIVATE QT_STATICPLUGIN)
