# Frame interpolation on the heavy frame's motion: pairing a new frame and
# blending a shown one; its matrices come from the game's tagged builders.
set(_interp ${CMAKE_SOURCE_DIR}/port/interp)
add_executable(bench_interp ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp
  ${_interp}/tags.cpp ${_interp}/pairing.cpp ${_interp}/interp_log.cpp ${CMAKE_SOURCE_DIR}/port/ultra/mtx_fixed.cpp
  ${CMAKE_SOURCE_DIR}/port/ultra/mtx.cpp ${CMAKE_SOURCE_DIR}/port/ultra/trig.cpp ${CMAKE_SOURCE_DIR}/port/romdata/image.cpp
  ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp ${CMAKE_SOURCE_DIR}/tests/support/heavy_frame.cpp)
target_include_directories(bench_interp PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_interp PRIVATE benchmark::benchmark Threads::Threads)
