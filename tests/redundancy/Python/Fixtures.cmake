# The tests call the interpreter themselves, to make and inspect the object that the helper calls.
target_link_libraries(${suite} PRIVATE ${VANTREL_PYTHON})
