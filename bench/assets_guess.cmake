# The shape guesser on a file that fits no shape, against a plain byte reversal.
add_executable(bench_assets_guess ${CMAKE_CURRENT_LIST_DIR}/assets_guess_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/asset_files.cpp ${CMAKE_SOURCE_DIR}/port/assets/shape_guess.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/animations.cpp ${CMAKE_SOURCE_DIR}/port/assets/skinned.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/ghost.cpp ${CMAKE_SOURCE_DIR}/port/assets/swaps.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/display_lists.cpp ${CMAKE_SOURCE_DIR}/port/romdata/autotype.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
target_include_directories(bench_assets_guess PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_assets_guess PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
