# Builds one plant of cmake/LayerCheck.cmake: EXPECT "builds" passes when it
# builds; "fails" passes only when the build fails because HEADER is not
# found (any other failure, a missing Qt header say, proves nothing).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(EXPECT STREQUAL "builds")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build:\n${all}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} built, but ${HEADER} lies in a layer above")
  endif()
  string(FIND "${all}" "${HEADER}: No such file or directory" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TARGET} failed, but not for want of ${HEADER}:\n${all}")
  endif()
endif()
