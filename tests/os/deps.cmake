# The settings store tests also edit the store through the tool.
add_dependencies(${TEST_TARGET} ombrix)
