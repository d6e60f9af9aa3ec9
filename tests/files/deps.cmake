# SPDX-License-Identifier: MIT
# The tool's commands read and write the same kinds of file.
add_dependencies(${TEST_TARGET} ombrix)
