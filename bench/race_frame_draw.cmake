# Whole frames' lists: the four-view race frame and a title scene, beside
# frame start and end alone, on a game thread.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_race_frame_draw ${CMAKE_CURRENT_LIST_DIR}/race_frame_draw_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp ${_sup}/resource_files.cpp)
zp2_link_runtime(bench_race_frame_draw)
target_link_libraries(bench_race_frame_draw PRIVATE benchmark::benchmark Threads::Threads)
target_link_options(bench_race_frame_draw PRIVATE LINKER:--wrap=func_80086A44 LINKER:--wrap=func_80086BD4)
zp2_fixed_layout(bench_race_frame_draw)
