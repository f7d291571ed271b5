# A 24-channel keyed scene advanced and oriented per frame, beside advancing
# alone, on a game thread.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_scene_player ${CMAKE_CURRENT_LIST_DIR}/scene_player_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_scene_player)
target_link_libraries(bench_scene_player PRIVATE benchmark::benchmark Threads::Threads)
target_link_options(bench_scene_player PRIVATE LINKER:--wrap=func_800A6064)
zp2_fixed_layout(bench_scene_player)
