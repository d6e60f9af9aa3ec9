# SPDX-License-Identifier: MIT
# The API reference: `cmake --build build --target docs` writes
# build/docs/html/. The target fails when a public member of the control,
# the decoder or the widgets has no comment (the headers of OMBRIX_DOCS_CHECKED).
find_program(DOXYGEN_EXECUTABLE doxygen)
if(DOXYGEN_EXECUTABLE)
  set(OMBRIX_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
  set(OMBRIX_DOCS_CHECKED
    xpPicture/control/xpPicture.h
    xpPicture/png/clsPNG.h
    xpPicture/widgets/PictureWidget.h
    xpPicture/widgets/FormWidget.h)
  configure_file(${CMAKE_SOURCE_DIR}/docs/api/Doxyfile.in ${OMBRIX_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${OMBRIX_DOCS_DIR}/html
    COMMAND ${DOXYGEN_EXECUTABLE} ${OMBRIX_DOCS_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -DLOG=${OMBRIX_DOCS_DIR}/warnings.log "-DCHECKED=${OMBRIX_DOCS_CHECKED}"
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
