add_executable(test-agent ${CMAKE_CURRENT_LIST_DIR}/programs/TestAgent.cpp)
target_link_libraries(test-agent PRIVATE vantrel)

# In a folder of its own, so that only an agent that is pointed there finds it.
add_library(GcovWrapper MODULE ${CMAKE_CURRENT_LIST_DIR}/programs/GcovWrapper.cpp)
set_target_properties(GcovWrapper PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/coverage)

add_dependencies(${suite} test-agent GcovWrapper)
target_compile_definitions(${suite} PRIVATE
                           TEST_AGENT="$<TARGET_FILE:test-agent>"
                           COVERAGE_LIBRARY_DIR="$<TARGET_FILE_DIR:GcovWrapper>")

add_executable(mode-agent ${CMAKE_CURRENT_LIST_DIR}/programs/ModeAgent.cpp)
target_link_libraries(mode-agent PRIVATE vantrel)
add_dependencies(${suite} mode-agent)
target_compile_definitions(${suite} PRIVATE MODE_AGENT="$<TARGET_FILE:mode-agent>")

add_executable(crash-agent ${CMAKE_CURRENT_LIST_DIR}/programs/CrashAgent.cpp)
target_link_libraries(crash-agent PRIVATE vantrel)
add_dependencies(${suite} crash-agent)
target_compile_definitions(${suite} PRIVATE CRASH_AGENT="$<TARGET_FILE:crash-agent>")
