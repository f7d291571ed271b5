# Position-tracker updates round a long ring beside the plain section tests
# of the same points.
add_executable(bench_route_tracker ${CMAKE_CURRENT_LIST_DIR}/route_tracker_bench.cpp)
zp2_link_runtime(bench_route_tracker)
target_link_libraries(bench_route_tracker PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_route_tracker)
