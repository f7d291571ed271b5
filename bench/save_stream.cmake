# The save stream: the writer of one whole stream and the reader of it (aim:
# under 1 ms each), over the game's own record.
add_executable(bench_save_stream ${CMAKE_CURRENT_LIST_DIR}/save_stream_bench.cpp)
zp2_link_runtime(bench_save_stream)
target_link_libraries(bench_save_stream PRIVATE benchmark::benchmark)
zp2_fixed_layout(bench_save_stream)
