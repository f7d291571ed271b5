# The game's maths library against plain 4 x 4 loops, and one frame's worth
# of orientation builds and multiplies.
add_executable(bench_game_maths ${CMAKE_CURRENT_LIST_DIR}/game_maths_bench.cpp)
zp2_link_runtime(bench_game_maths)
target_link_libraries(bench_game_maths PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_game_maths)
