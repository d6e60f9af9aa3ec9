# SPDX-License-Identifier: MIT
# The package test runs CPack on this build tree and builds programs against
# the unpacked packages.
target_compile_definitions(${TEST_TARGET} PRIVATE
  OMBRIX_CMAKE="${CMAKE_COMMAND}"
  OMBRIX_CPACK="${CMAKE_CPACK_COMMAND}"
  OMBRIX_CXX="${CMAKE_CXX_COMPILER}"
  OMBRIX_PKG_CONFIG="${PKG_CONFIG_EXECUTABLE}"
  OMBRIX_PROJECT_VERSION="${PROJECT_VERSION}"
  OMBRIX_PACKAGE_QT=$<BOOL:${OMBRIX_QT}>
  # A tool with the library and the C++ runtime built in, and beside it the
  # desktop program on the shared library for the real-desktop commands.
  OMBRIX_TOOL_BUILT_IN=$<BOOL:${OMBRIX_TOOL_BUILT_IN}>
  OMBRIX_DESKTOP_PROGRAM_PATH="${CMAKE_INSTALL_LIBEXECDIR}/ombrix/ombrix-desktop"
  # What the build's binaries must show of the hardening (none under the
  # sanitizers; FORTIFY in optimised builds only).
  OMBRIX_HARDENED=$<BOOL:${OMBRIX_HARDENED}>
  OMBRIX_FORTIFIED=$<AND:$<BOOL:${OMBRIX_HARDENED}>,$<NOT:$<CONFIG:Debug>>>)
add_dependencies(${TEST_TARGET} OmbrixPicture ombrix ombrix_man)
if(OMBRIX_QT)
  add_dependencies(${TEST_TARGET} OmbrixPictureQt)
endif()
