# A front-end page of formatted text: 20 calls of 30 characters with wrap and
# centring through the glyph queue, beside the bare queued glyphs.
add_executable(bench_text_layout ${CMAKE_CURRENT_LIST_DIR}/text_layout_bench.cpp)
zp2_link_runtime(bench_text_layout)
target_link_libraries(bench_text_layout PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_text_layout)
