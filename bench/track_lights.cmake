# One frame's track vertex lighting for four views over a 2,000-section course
# and 64 object light fills, beside plain copies of the same colours and sets.
add_executable(bench_track_lights ${CMAKE_CURRENT_LIST_DIR}/track_lights_bench.cpp)
zp2_link_runtime(bench_track_lights)
target_link_libraries(bench_track_lights PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_track_lights)
