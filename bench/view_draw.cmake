# One race view's camera set-up and contents with eight rigid bikes, with a
# 2,000-piece track chain and with none.
add_executable(bench_view_draw ${CMAKE_CURRENT_LIST_DIR}/view_draw_bench.cpp)
zp2_link_runtime(bench_view_draw)
target_link_libraries(bench_view_draw PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_view_draw)
