# One frame's texture imports on the recording back end: replayed, recorded
# and plain, with the hash and decode rates.
set(_tx ${CMAKE_SOURCE_DIR}/renderer/interpreter)
add_executable(bench_texture_cache ${CMAKE_CURRENT_LIST_DIR}/texture_cache_bench.cpp
  ${_tx}/texture_cache.cpp ${_tx}/texture_import.cpp
  ${_tx}/address.cpp ${_tx}/exec_stack.cpp ${_tx}/interpreter.cpp ${_tx}/list_handlers.cpp ${_tx}/not_yet_rsp.cpp
  ${_tx}/opcode_tables.cpp ${_tx}/rdp_state.cpp ${_tx}/rsp_audit.cpp ${_tx}/rsp_matrix.cpp ${_tx}/rsp_vertex.cpp
  ${_tx}/step.cpp ${_tx}/combiner_translate.cpp ${_tx}/combiner_formula.cpp ${_tx}/combiner_pool.cpp
  ${_tx}/cc_features.cpp ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp
  ${CMAKE_SOURCE_DIR}/port/interp/not_yet_screen.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
target_include_directories(bench_texture_cache PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
target_link_libraries(bench_texture_cache PRIVATE benchmark::benchmark spdlog::spdlog)
