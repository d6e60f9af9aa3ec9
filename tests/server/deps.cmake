# Registration writes the library's own path into the store; the tool's
# regsvr command is the other way in.
target_compile_definitions(${TEST_TARGET} PRIVATE OMBRIX_LIBRARY_FILE="$<TARGET_FILE:OmbrixPicture>")
add_dependencies(${TEST_TARGET} ombrix)
