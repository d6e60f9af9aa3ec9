# SPDX-License-Identifier: MIT
# The script tests run the real tool and read its screenshots back with libpng.
pkg_check_modules(ABOUT_TEST_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::ABOUT_TEST_LIBPNG)
add_dependencies(${TEST_TARGET} ombrix)
