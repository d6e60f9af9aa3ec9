# SPDX-License-Identifier: MIT
# The tool's help texts are checked against the tool and its man page.
target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(${TEST_TARGET} ombrix)
# Large pictures made and read back by libpng and zlib.
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::LIBPNG ZLIB::ZLIB)
