# The conversion rules every cartridge read walks (the audio library's sample
# reads among them, every frame).
add_executable(bench_assets ${CMAKE_CURRENT_LIST_DIR}/assets_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/assets/rule_table.cpp ${CMAKE_SOURCE_DIR}/port/assets/tree_file.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
target_include_directories(bench_assets PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_assets PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
