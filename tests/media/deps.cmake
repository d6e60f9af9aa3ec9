# SPDX-License-Identifier: MIT
find_library(MEDIA_TEST_GIF_LIBRARY gif REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE ${MEDIA_TEST_GIF_LIBRARY})
# The scenarios run the command-line tool and read its screenshots with libpng.
pkg_check_modules(MEDIA_TEST_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::MEDIA_TEST_LIBPNG)
add_dependencies(${TEST_TARGET} ombrix)
