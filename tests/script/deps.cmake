# SPDX-License-Identifier: MIT
target_link_libraries(${TEST_TARGET} PRIVATE ombrix_script)
