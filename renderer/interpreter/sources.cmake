find_package(spdlog REQUIRED)
list(APPEND ZP2_RENDERER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cc_features.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combiner_formula.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combiner_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combiner_translate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exec_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kit_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opcode_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rdp_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rdp_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rsp_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rsp_matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rsp_vertex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/triangles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewport.cpp)
list(APPEND ZP2_RENDERER_LIBS spdlog::spdlog)
