# PictureWidget, FormWidget and the Designer plugin on Qt's offscreen
# platform; uiapp is a program built by uic from a form that uses the widget.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test UiPlugin)
target_link_libraries(${TEST_TARGET} PRIVATE OmbrixPictureWidgets OmbrixPictureQt Qt6::Widgets Qt6::Test Qt6::UiPlugin)
add_executable(widgets_uiapp ${CMAKE_CURRENT_LIST_DIR}/uiapp/main.cpp ${CMAKE_CURRENT_LIST_DIR}/uiapp/window.ui)
set_target_properties(widgets_uiapp PROPERTIES AUTOUIC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
target_link_libraries(widgets_uiapp PRIVATE OmbrixPictureWidgets Qt6::Widgets)
add_dependencies(${TEST_TARGET} widgets_uiapp OmbrixPictureDesigner)
target_compile_definitions(${TEST_TARGET} PRIVATE
  OMBRIX_WIDGETS_UIAPP="$<TARGET_FILE:widgets_uiapp>"
  OMBRIX_DESIGNER_PLUGIN="$<TARGET_FILE:OmbrixPictureDesigner>")
# The accessibility tests build a bridge of Qt's readers into the program.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/AccessibleEvents.h)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
target_compile_definitions(${TEST_TARGET} PRIVATE QT_STATICPLUGIN)
