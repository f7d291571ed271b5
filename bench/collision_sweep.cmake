# Sphere sweeps through a 10,000-polygon block's splitting tree beside the
# same sweeps testing every polygon in turn.
add_executable(bench_collision_sweep ${CMAKE_CURRENT_LIST_DIR}/collision_sweep_bench.cpp)
zp2_link_runtime(bench_collision_sweep)
target_link_libraries(bench_collision_sweep PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_collision_sweep)
