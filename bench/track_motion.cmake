# One logic frame's transforms of eight moving track blocks beside eight
# plain 4 x 4 products.
add_executable(bench_track_motion ${CMAKE_CURRENT_LIST_DIR}/track_motion_bench.cpp)
zp2_link_runtime(bench_track_motion)
target_link_libraries(bench_track_motion PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_track_motion)
