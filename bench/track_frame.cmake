# The world's part of a race frame on the builder-made track, four racers and
# four views, by part and whole, beside the frame start and end alone.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_track_frame ${CMAKE_CURRENT_LIST_DIR}/track_frame_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/child_process.cpp ${_sup}/lz_encoders.cpp
  ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
zp2_link_runtime(bench_track_frame)
target_link_libraries(bench_track_frame PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_track_frame)
