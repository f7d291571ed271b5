# A logic frame of the weapon pods: 48 pods and eight racers offered to their
# cells, the manager's update and collection, beside an empty object pass.
add_executable(bench_pickups ${CMAKE_CURRENT_LIST_DIR}/pickups_bench.cpp)
zp2_link_runtime(bench_pickups)
target_link_libraries(bench_pickups PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_pickups)
