# SPDX-License-Identifier: MIT
# The install test drives cmake, the compiler and pkg-config itself.
target_compile_definitions(${TEST_TARGET} PRIVATE
  OMBRIX_CMAKE="${CMAKE_COMMAND}"
  OMBRIX_CXX="${CMAKE_CXX_COMPILER}"
  OMBRIX_PKG_CONFIG="${PKG_CONFIG_EXECUTABLE}"
  OMBRIX_MODULE_FOLDER="${OMBRIX_MODULE_FOLDER}"
  OMBRIX_DESKTOP_PROGRAM_PATH="$<$<TARGET_EXISTS:ombrix_real_desktop>:${CMAKE_INSTALL_LIBEXECDIR}/ombrix/ombrix-desktop>")
add_dependencies(${TEST_TARGET} OmbrixPicture ombrix)
if(OMBRIX_QT)
  add_dependencies(${TEST_TARGET} OmbrixPictureWidgets OmbrixPictureDesigner)
endif()
