add_library(sample_plugin MODULE plugin/programs/SamplePlugin.cpp)
target_link_libraries(sample_plugin PRIVATE vantrel)
add_dependencies(${suite} sample_plugin)
target_compile_definitions(${suite} PRIVATE SAMPLE_PLUGIN="$<TARGET_FILE:sample_plugin>")
