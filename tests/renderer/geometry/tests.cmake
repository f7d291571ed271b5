# The geometry stage on test buffers: the interpreter without game memory.
include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
set(_in ${CMAKE_SOURCE_DIR}/renderer/interpreter)
zp2_plain_test(renderer_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/matrix_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vertex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_test.cpp ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry_fixture.cpp
    ${_in}/address.cpp ${_in}/exec_stack.cpp ${_in}/interpreter.cpp ${_in}/list_handlers.cpp ${_in}/frame_run.cpp ${_in}/diagnostics.cpp
    ${_in}/opcode_tables.cpp ${_in}/rdp_state.cpp ${_in}/rsp_audit.cpp ${_in}/rsp_matrix.cpp ${_in}/rsp_vertex.cpp
    ${_in}/step.cpp ${_in}/combiner_translate.cpp ${_in}/combiner_formula.cpp ${_in}/combiner_pool.cpp
    ${_in}/cc_features.cpp ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp
    ${CMAKE_SOURCE_DIR}/port/log/log.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp
    ${_in}/triangles.cpp ${_in}/viewport.cpp ${_in}/texture_cache.cpp ${_in}/texture_import.cpp
    ${CMAKE_SOURCE_DIR}/renderer/depth_record.cpp ${CMAKE_SOURCE_DIR}/tests/support/no_backend_state.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/plain_readable.cpp ${ZP2_INTERPRETER_KIT_SOURCES}
  LIBS spdlog::spdlog)
# The audit reads its switch once: each case runs in a child, on game memory.
zp2_fixed_test(renderer_geometry_audit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp WRAP zp2_audit_note)
