# Two builds of a stand-in outside error handler: one whose RaiseError
# succeeds, one whose RaiseError raises.
foreach(variant ok fails)
  add_library(ombrix_test_handler_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/component/handler.cpp)
  target_link_libraries(ombrix_test_handler_${variant} PRIVATE OmbrixPicture)
  set_target_properties(ombrix_test_handler_${variant} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
  add_dependencies(${TEST_TARGET} ombrix_test_handler_${variant})
endforeach()
target_compile_definitions(ombrix_test_handler_fails PRIVATE OMBRIX_HANDLER_FAILS=1)
# A library whose loading alone leaves a mark.
add_library(ombrix_test_planted MODULE ${CMAKE_CURRENT_LIST_DIR}/component/planted.cpp)
set_target_properties(ombrix_test_planted PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-components)
add_dependencies(${TEST_TARGET} ombrix_test_planted)
target_compile_definitions(${TEST_TARGET} PRIVATE
  OMBRIX_TEST_HANDLER_OK="$<TARGET_FILE:ombrix_test_handler_ok>"
  OMBRIX_TEST_HANDLER_FAILS="$<TARGET_FILE:ombrix_test_handler_fails>"
  OMBRIX_TEST_PLANTED="$<TARGET_FILE:ombrix_test_planted>"
  OMBRIX_LIBRARY_FILE="$<TARGET_FILE:OmbrixPicture>")
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${TEST_TARGET} ombrix)
