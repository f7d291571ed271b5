# The interpreter without game memory, for plain tests and benchmarks of its
# texture import: ZP2_INTERPRETER_PLAIN_SOURCES, linked with ZP2_INTERPRETER_PLAIN_LIBS.
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_LIBZIP)
  pkg_check_modules(ZP2_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
set(_ip ${CMAKE_SOURCE_DIR}/renderer/interpreter)
# The console variables its initialisation reads.
set(ZP2_INTERPRETER_KIT_SOURCES)
foreach(f atomic_file config console_variable)
  list(APPEND ZP2_INTERPRETER_KIT_SOURCES ${CMAKE_SOURCE_DIR}/portkit/core/${f}.cpp)
endforeach()
set(ZP2_INTERPRETER_PLAIN_SOURCES
  ${_ip}/texture_cache.cpp ${_ip}/texture_import.cpp ${_ip}/instance.cpp
  ${_ip}/address.cpp ${_ip}/exec_stack.cpp ${_ip}/interpreter.cpp ${_ip}/list_handlers.cpp ${_ip}/frame_run.cpp ${_ip}/frame_lines.cpp ${_ip}/diagnostics.cpp
  ${_ip}/opcode_tables.cpp ${_ip}/rdp_state.cpp ${_ip}/rsp_audit.cpp ${_ip}/rsp_matrix.cpp ${_ip}/rsp_vertex.cpp
  ${_ip}/geometry_handlers.cpp ${_ip}/rdp_handlers.cpp ${_ip}/kit_handlers.cpp
  ${_ip}/step.cpp ${_ip}/combiner_translate.cpp ${_ip}/combiner_formula.cpp ${_ip}/combiner_pool.cpp
  ${_ip}/cc_features.cpp ${CMAKE_SOURCE_DIR}/renderer/zp2_hooks.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp
  ${_ip}/triangles.cpp ${_ip}/viewport.cpp ${CMAKE_SOURCE_DIR}/renderer/depth_record.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/no_backend_state.cpp ${CMAKE_SOURCE_DIR}/tests/support/plain_readable.cpp
  ${ZP2_INTERPRETER_KIT_SOURCES}
  ${_ip}/resources.cpp ${CMAKE_SOURCE_DIR}/portkit/core/resource_manager.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/thread_pool.cpp ${CMAKE_SOURCE_DIR}/portkit/core/context.cpp)
set(ZP2_INTERPRETER_PLAIN_LIBS spdlog::spdlog nlohmann_json::nlohmann_json PkgConfig::ZP2_LIBZIP)
