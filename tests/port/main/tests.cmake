zp2_plain_test(frame_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_loop_test.cpp ${CMAKE_SOURCE_DIR}/port/main/frame_loop.cpp)
zp2_plain_test(previous_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/previous_run_test.cpp ${CMAKE_SOURCE_DIR}/port/main/previous_run.cpp)
# The program picks an audio device; the machines that run the tests have none.
zp2_plain_test(startup_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_process_test.cpp ENV SDL_AUDIODRIVER=dummy)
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
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
zp2_plain_test(gl_preload_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gl_preload_test.cpp ${CMAKE_SOURCE_DIR}/port/main/gl_preload.cpp
          ${ZP2_REAL_WINDOW_SOURCES} ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp
  LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json PkgConfig::ZP2_LIBZIP
  # Mesa and the X libraries keep caches for the process's life.
  ENV ASAN_OPTIONS=detect_leaks=0)
