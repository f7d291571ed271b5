# The texture cache and import on the recording back end; texels in test buffers.
set(_tx ${CMAKE_SOURCE_DIR}/renderer/interpreter)
set(_texture_sources ${_tx}/texture_cache.cpp ${_tx}/texture_import.cpp ${_tx}/instance.cpp
    ${_tx}/address.cpp ${_tx}/exec_stack.cpp ${_tx}/interpreter.cpp ${_tx}/list_handlers.cpp ${_tx}/not_yet_rsp.cpp
    ${_tx}/opcode_tables.cpp ${_tx}/rdp_state.cpp ${_tx}/rsp_audit.cpp ${_tx}/rsp_matrix.cpp ${_tx}/rsp_vertex.cpp
    ${_tx}/step.cpp ${_tx}/combiner_translate.cpp ${_tx}/combiner_formula.cpp ${_tx}/combiner_pool.cpp
    ${_tx}/cc_features.cpp ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp
    ${CMAKE_SOURCE_DIR}/port/interp/not_yet_screen.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
zp2_plain_test(texture_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cache_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bounds_test.cpp ${CMAKE_CURRENT_LIST_DIR}/texture_fixture.cpp ${_texture_sources}
  LIBS spdlog::spdlog)
# The diagnostic switches, read once per process.
zp2_plain_test(texture_diagnostics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp ${_texture_sources}
  LIBS spdlog::spdlog)
