# SPDX-License-Identifier: MIT
# Oracles of the decoder tests: zlib for inflate, libpng for pixels.
find_package(ZLIB REQUIRED)
pkg_check_modules(PNG_TEST_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE ZLIB::ZLIB PkgConfig::PNG_TEST_LIBPNG)
