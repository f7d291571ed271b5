# Track-block conversion against a plain reversal, and direct stray views.
add_executable(bench_assets_track ${CMAKE_CURRENT_LIST_DIR}/assets_track_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/track_blk.cpp ${CMAKE_SOURCE_DIR}/port/assets/heap_tags.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/swaps.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/track_fakes.cpp)
target_include_directories(bench_assets_track PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_assets_track PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
