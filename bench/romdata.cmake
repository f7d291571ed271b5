# Unpacking the synthetic ROM's five regions, and each decoder against its reference.
add_executable(bench_romdata ${CMAKE_CURRENT_LIST_DIR}/romdata_bench.cpp
  ${CMAKE_SOURCE_DIR}/port/romdata/lzss.cpp ${CMAKE_SOURCE_DIR}/port/romdata/lzhuf.cpp
  ${CMAKE_SOURCE_DIR}/port/romdata/unpack.cpp ${CMAKE_CURRENT_LIST_DIR}/lz_reference.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/synthetic_rom.cpp ${CMAKE_SOURCE_DIR}/tests/support/lz_encoders.cpp)
target_include_directories(bench_romdata PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_romdata PRIVATE benchmark::benchmark Threads::Threads)
