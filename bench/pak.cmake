# The pak image: reading and writing a full 16-note image, and one save with
# its flushes (a save holds up every game thread).
set(_input ${CMAKE_SOURCE_DIR}/port/input)
add_executable(bench_pak ${CMAKE_CURRENT_LIST_DIR}/pak_bench.cpp
  ${_input}/pak_store.cpp ${_input}/save_checksum.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${CMAKE_SOURCE_DIR}/port/ultra/retrace.cpp ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
  ${CMAKE_SOURCE_DIR}/tests/port/input/pak_game_fake.cpp)
target_include_directories(bench_pak PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_pak PRIVATE benchmark::benchmark)
