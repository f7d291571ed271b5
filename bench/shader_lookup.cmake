# The per-triangle choice of combiner and program over the heavy frame's key stream.
set(_rdir ${CMAKE_SOURCE_DIR}/renderer/interpreter)
add_executable(bench_shader_lookup ${CMAKE_CURRENT_LIST_DIR}/shader_lookup_bench.cpp
  ${_rdir}/combiner_translate.cpp ${_rdir}/combiner_formula.cpp ${_rdir}/combiner_pool.cpp ${_rdir}/cc_features.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/heavy_frame.cpp)
target_include_directories(bench_shader_lookup PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_shader_lookup PRIVATE benchmark::benchmark)
