# The race HUD of a fixture race, one view and four views, beside an empty
# frame.
add_executable(bench_hud ${CMAKE_CURRENT_LIST_DIR}/hud_bench.cpp)
zp2_link_runtime(bench_hud)
target_link_libraries(bench_hud PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_hud)
