# The pack converter on a 1 MiB pack and the module converter on a 64 KiB
# module, each against a plain byte reversal of the same bytes.
add_executable(bench_assets_pack ${CMAKE_CURRENT_LIST_DIR}/assets_pack_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/pack_convert.cpp ${CMAKE_SOURCE_DIR}/port/assets/module_convert.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/asset_files.cpp ${CMAKE_SOURCE_DIR}/port/assets/shape_guess.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/animations.cpp ${CMAKE_SOURCE_DIR}/port/assets/skinned.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/ghost.cpp ${CMAKE_SOURCE_DIR}/port/assets/swaps.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/display_lists.cpp ${CMAKE_SOURCE_DIR}/port/romdata/autotype.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/pack_files.cpp ${CMAKE_SOURCE_DIR}/tests/support/lz_encoders.cpp)
target_include_directories(bench_assets_pack PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_assets_pack PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
