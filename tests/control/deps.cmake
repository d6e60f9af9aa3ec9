# SPDX-License-Identifier: MIT
# libpng reads the screenshots and decoded pictures back.
pkg_check_modules(CONTROL_TEST_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::CONTROL_TEST_LIBPNG)
add_dependencies(${TEST_TARGET} ombrix)
