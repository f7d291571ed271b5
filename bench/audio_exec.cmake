# One audio frame's command list through the host executor.
add_executable(bench_audio_exec ${CMAKE_CURRENT_LIST_DIR}/audio_exec_bench.cpp
  ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/pcm_silent.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/audio_list.cpp ${CMAKE_SOURCE_DIR}/tests/support/adpcm_encoder.cpp)
target_include_directories(bench_audio_exec PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_audio_exec PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
