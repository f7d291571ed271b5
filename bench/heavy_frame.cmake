# The heavy race frame through the interpreter on the counting back end:
# plain, record and replay runs and the flare depth queries; linked like the game.
add_executable(bench_heavy_frame ${CMAKE_CURRENT_LIST_DIR}/heavy_frame_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/heavy_frame.cpp)
zp2_link_runtime(bench_heavy_frame)
target_link_libraries(bench_heavy_frame PRIVATE benchmark::benchmark Threads::Threads)
target_include_directories(bench_heavy_frame PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_heavy_frame)
