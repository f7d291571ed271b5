# A track block's command stream compiled beside its LZ-Huffman decode alone,
# on a game thread.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_track_load ${CMAKE_CURRENT_LIST_DIR}/track_load_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_track_load)
target_link_libraries(bench_track_load PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_track_load)
