# Start-up's ROM load on the synthetic ROM: from the file to filled game memory.
add_executable(bench_romload ${CMAKE_CURRENT_LIST_DIR}/romload_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/synthetic_rom.cpp ${CMAKE_SOURCE_DIR}/tests/support/lz_encoders.cpp)
zp2_link_runtime(bench_romload)
target_link_libraries(bench_romload PRIVATE benchmark::benchmark Threads::Threads)
zp2_fixed_layout(bench_romload)
