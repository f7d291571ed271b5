# The display-list finder over a 1 MiB buffer, against a plain byte reversal.
add_executable(bench_assets_dls ${CMAKE_CURRENT_LIST_DIR}/assets_dls_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/display_lists.cpp ${CMAKE_SOURCE_DIR}/port/assets/swaps.cpp ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
target_include_directories(bench_assets_dls PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_assets_dls PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
