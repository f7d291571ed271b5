# The background and second sky layer of four views beside as many plain list
# appends.
add_executable(bench_sky ${CMAKE_CURRENT_LIST_DIR}/sky_bench.cpp)
zp2_link_runtime(bench_sky)
target_link_libraries(bench_sky PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_sky)
