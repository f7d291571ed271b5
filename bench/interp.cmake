# Frame interpolation on a seeded game frame pair: pairing a new frame and
# blending a shown one.
set(_interp ${CMAKE_SOURCE_DIR}/port/interp)
add_executable(bench_interp ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp
  ${_interp}/tags.cpp ${_interp}/pairing.cpp ${_interp}/interp_log.cpp ${CMAKE_SOURCE_DIR}/port/ultra/mtx_fixed.cpp)
target_include_directories(bench_interp PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_interp PRIVATE benchmark::benchmark Threads::Threads)
