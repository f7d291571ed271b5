# The PC effects' loading at start-up, and the PC version's search.
add_executable(bench_pcsfx_load ${CMAKE_CURRENT_LIST_DIR}/pcsfx_load_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/pcsfx/sfx_load.cpp ${CMAKE_SOURCE_DIR}/port/pcsfx/matches.cpp
  ${CMAKE_SOURCE_DIR}/port/pcsfx/wav.cpp ${CMAKE_SOURCE_DIR}/port/pcmusic/discovery.cpp
  ${CMAKE_SOURCE_DIR}/port/pcmusic/music_text.cpp ${CMAKE_SOURCE_DIR}/tests/support/pcm_silent.cpp
  ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/audio_list.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/audio_bank.cpp ${CMAKE_SOURCE_DIR}/tests/support/adpcm_encoder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/child_process.cpp ${CMAKE_SOURCE_DIR}/tests/support/rom_bytes.cpp)
target_include_directories(bench_pcsfx_load PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_pcsfx_load PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
