# The heavy frame's texture imports on the recording back end: replayed, recorded
# and plain, with the hash and decode rates.
include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
add_executable(bench_texture_cache ${CMAKE_CURRENT_LIST_DIR}/texture_cache_bench.cpp ${ZP2_INTERPRETER_PLAIN_SOURCES}
  ${CMAKE_SOURCE_DIR}/tests/support/heavy_frame.cpp)
target_include_directories(bench_texture_cache PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
target_link_libraries(bench_texture_cache PRIVATE benchmark::benchmark ${ZP2_INTERPRETER_PLAIN_LIBS})
