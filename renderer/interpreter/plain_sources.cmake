# The interpreter without game memory, for plain tests and benchmarks of its
# texture import: ZP2_INTERPRETER_PLAIN_SOURCES, linked with spdlog.
set(_ip ${CMAKE_SOURCE_DIR}/renderer/interpreter)
# The console variables its initialisation reads.
set(ZP2_INTERPRETER_KIT_SOURCES)
foreach(f atomic_file config console_variable context)
  list(APPEND ZP2_INTERPRETER_KIT_SOURCES ${CMAKE_SOURCE_DIR}/portkit/core/${f}.cpp)
endforeach()
set(ZP2_INTERPRETER_PLAIN_SOURCES
  ${_ip}/texture_cache.cpp ${_ip}/texture_import.cpp ${_ip}/instance.cpp
  ${_ip}/address.cpp ${_ip}/exec_stack.cpp ${_ip}/interpreter.cpp ${_ip}/list_handlers.cpp ${_ip}/frame_run.cpp ${_ip}/diagnostics.cpp
  ${_ip}/opcode_tables.cpp ${_ip}/rdp_state.cpp ${_ip}/rsp_audit.cpp ${_ip}/rsp_matrix.cpp ${_ip}/rsp_vertex.cpp
  ${_ip}/step.cpp ${_ip}/combiner_translate.cpp ${_ip}/combiner_formula.cpp ${_ip}/combiner_pool.cpp
  ${_ip}/cc_features.cpp ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp
  ${_ip}/triangles.cpp ${_ip}/viewport.cpp ${CMAKE_SOURCE_DIR}/renderer/depth_record.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/no_backend_state.cpp ${CMAKE_SOURCE_DIR}/tests/support/plain_readable.cpp
  ${ZP2_INTERPRETER_KIT_SOURCES})
