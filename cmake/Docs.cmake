# SPDX-License-Identifier: MIT
# The API reference: `cmake --build build --target docs` writes
# build/docs/html/ from the public headers (cmake/PublicHeaders.cmake). The
# target fails on any warning of Doxygen (a public member without its
# description, a broken reference) and on a setter whose description is not
# its own (cmake/DocsCheck.cmake); the tests build it.
find_program(DOXYGEN_EXECUTABLE doxygen)
if(DOXYGEN_EXECUTABLE)
  set(OMBRIX_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
  include(${CMAKE_SOURCE_DIR}/cmake/PublicHeaders.cmake)
  set(OMBRIX_DOCS_HEADERS ${OMBRIX_PUBLIC_HEADERS} ${OMBRIX_PUBLIC_WIDGETS_HEADERS})
  list(TRANSFORM OMBRIX_DOCS_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE OMBRIX_DOCS_INPUT)
  list(JOIN OMBRIX_DOCS_INPUT " " OMBRIX_DOCS_INPUT)
  configure_file(${CMAKE_SOURCE_DIR}/docs/api/Doxyfile.in ${OMBRIX_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${OMBRIX_DOCS_DIR}/html ${OMBRIX_DOCS_DIR}/xml
    COMMAND ${DOXYGEN_EXECUTABLE} ${OMBRIX_DOCS_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -DLOG=${OMBRIX_DOCS_DIR}/warnings.log -DXML=${OMBRIX_DOCS_DIR}/xml
      -P ${CMAKE_SOURCE_DIR}/cmake/DocsCheck.cmake
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "API reference in ${OMBRIX_DOCS_DIR}/html"
    VERBATIM)
  if(OMBRIX_TESTS)
    add_test(NAME api_reference COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target docs)
  endif()
else()
  # scripts/packages.txt installs doxygen; without it the reference is not
  # checked, and the tests say so.
  message(WARNING "doxygen not found: no docs target")
  if(OMBRIX_TESTS)
    add_test(NAME api_reference COMMAND ${CMAKE_COMMAND} -E false)
  endif()
endif()
