# The PC music mix of one audio frame's block: plain, cross-fading, and the
# block that opens the next track.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_VORBIS_BENCH)
  pkg_check_modules(ZP2_VORBIS_BENCH REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbisfile vorbis ogg)
endif()
add_executable(bench_pcm_mix ${CMAKE_CURRENT_LIST_DIR}/pcm_mix_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/pcmusic/player.cpp ${CMAKE_SOURCE_DIR}/port/pcmusic/ogg_stream.cpp
  ${CMAKE_SOURCE_DIR}/port/pcmusic/discovery.cpp ${CMAKE_SOURCE_DIR}/port/pcmusic/music_text.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/ogg_files.cpp)
target_include_directories(bench_pcm_mix PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_pcm_mix PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads
  PkgConfig::ZP2_VORBIS_BENCH)
