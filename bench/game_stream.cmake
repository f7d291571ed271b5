# The game's ROM stream readers beside the port's decoders, on a game thread.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_game_stream ${CMAKE_CURRENT_LIST_DIR}/game_stream_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_game_stream)
target_link_libraries(bench_game_stream PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_game_stream)
