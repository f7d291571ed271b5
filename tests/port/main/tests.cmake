zp2_plain_test(frame_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_loop_test.cpp ${CMAKE_SOURCE_DIR}/port/main/frame_loop.cpp)
zp2_plain_test(previous_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/previous_run_test.cpp ${CMAKE_SOURCE_DIR}/port/main/previous_run.cpp)
zp2_plain_test(startup_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_process_test.cpp)
target_compile_definitions(startup_process_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>")
add_dependencies(startup_process_test brackenmoor)
zp2_fixed_test(rom_step_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_step_test.cpp)
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)
zp2_plain_test(start_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_settings_test.cpp ${CMAKE_SOURCE_DIR}/port/main/start_settings.cpp
          ${_core}/atomic_file.cpp ${_core}/config.cpp ${_core}/console_variable.cpp ${_core}/context.cpp
          ${_core}/globals.cpp ${_core}/logger.cpp ${_core}/resource_manager.cpp ${_core}/services.cpp
          ${_core}/thread_pool.cpp
  LIBS nlohmann_json::nlohmann_json spdlog::spdlog PkgConfig::ZP2_LIBZIP)
