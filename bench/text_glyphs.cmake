# A page of text: 600 glyphs of 40 characters through the glyph queue and
# one flush, beside the same drawn at once.
add_executable(bench_text_glyphs ${CMAKE_CURRENT_LIST_DIR}/text_glyphs_bench.cpp)
zp2_link_runtime(bench_text_glyphs)
target_link_libraries(bench_text_glyphs PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_text_glyphs)
