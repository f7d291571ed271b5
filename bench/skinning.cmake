# A skinned bike-and-rider model of 17 matrices and 256 vertices posed and
# skinned, beside the cached second draw of the same player's bike.
add_executable(bench_skinning ${CMAKE_CURRENT_LIST_DIR}/skinning_bench.cpp)
zp2_link_runtime(bench_skinning)
target_link_libraries(bench_skinning PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_skinning)
