# The frame's bounded append beside an unchecked one, and quads through the
# sprite batch.
add_executable(bench_draw_emit ${CMAKE_CURRENT_LIST_DIR}/draw_emit_bench.cpp)
zp2_link_runtime(bench_draw_emit)
target_link_libraries(bench_draw_emit PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_draw_emit)
