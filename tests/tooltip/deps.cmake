# SPDX-License-Identifier: MIT
# The scenarios run `ombrix script` and read its screenshots with libpng.
pkg_check_modules(TOOLTIP_TEST_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TOOLTIP_TEST_LIBPNG)
add_dependencies(${TEST_TARGET} ombrix)
