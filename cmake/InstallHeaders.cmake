# SPDX-License-Identifier: MIT
# Installs HEADERS (public headers, relative to SOURCE) and every header of
# the source tree they include, as the preprocessor finds them, below
# ${CMAKE_INSTALL_PREFIX}/${DESTINATION}, and each forwarding header of
# COMPAT (a header's old path) whose target is one of them. Run at install
# time, so that the set follows the includes as they are; nothing else of
# the tree goes out.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
function(ombrix_header_closure out)
  # a name of its own: installs of one tree may run at once (the tests')
  string(RANDOM LENGTH 16 tag)
  set(unit "${SCRATCH}/ombrix-headers-${tag}.cpp")
  set(text "")
  foreach(header IN LISTS ARGN)
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE "${unit}" "${text}")
  # -MG: a header outside the tree that is not found here (Qt's) is no error.
  execute_process(COMMAND "${CXX}" -std=c++20 -MM -MG -I "${SOURCE}" "${unit}"
    OUTPUT_VARIABLE deps RESULT_VARIABLE rc ERROR_VARIABLE err)
  file(REMOVE "${unit}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the public headers do not preprocess: ${err}")
  endif()
  string(REGEX REPLACE "[ \\\\\n]+" ";" deps "${deps}")
  set(headers "")
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^${SOURCE}/(.+\\.h)$")
      list(APPEND headers "${CMAKE_MATCH_1}")
    elseif(dep MATCHES "^(xpPicture/.+\\.h)$")
      list(APPEND headers "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

ombrix_header_closure(wanted ${HEADERS})
foreach(header IN LISTS wanted)
  get_filename_component(folder "${header}" DIRECTORY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DESTINATION}/${folder}" TYPE FILE FILES "${SOURCE}/${header}")
endforeach()
file(GLOB_RECURSE forwards RELATIVE "${COMPAT}" "${COMPAT}/*.h")
foreach(header IN LISTS forwards)
  file(STRINGS "${COMPAT}/${header}" includes REGEX "^#include \"")
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${includes}")
  if(target IN_LIST wanted)
    get_filename_component(folder "${header}" DIRECTORY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DESTINATION}/${folder}" TYPE FILE FILES "${COMPAT}/${header}")
  endif()
endforeach()
cmake_policy(POP)
