# One audio frame and build of the game's audio driver on the synthetic ROM's
# audio: a song playing and 20 effect voices sounding.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_audio_driver_frame ${CMAKE_CURRENT_LIST_DIR}/audio_driver_frame_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/call_watch.cpp ${_sup}/child_process.cpp
  ${_sup}/lz_encoders.cpp ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_audio_driver_frame PRIVATE ${_runtime})
set(_g ${CMAKE_SOURCE_DIR}/game)
zp2_objects(zp2_game_bench_audio_driver_frame SOURCES ${_g}/sound/audio_driver.cpp ${_g}/sound/music.cpp
  ${_g}/sound/effects.cpp ${_g}/core/heap.cpp ${_g}/core/runtime.cpp ${_g}/core/rom_read.cpp)
target_link_libraries(bench_audio_driver_frame PRIVATE zp2_game_bench_audio_driver_frame benchmark::benchmark
  Threads::Threads)
target_include_directories(bench_audio_driver_frame PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_audio_driver_frame)
