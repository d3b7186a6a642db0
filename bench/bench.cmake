# In-process benchmark of the plug-in's block processing: a program that
# prints figures (build/bench/ol_bench), not a test.
find_package(benchmark REQUIRED)
add_executable(ol_bench ${CMAKE_CURRENT_LIST_DIR}/ProcessBench.cpp)
target_link_libraries(ol_bench PRIVATE ol_plugin benchmark::benchmark)
target_compile_options(ol_bench PRIVATE -Wall -Wextra)
set_target_properties(ol_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
