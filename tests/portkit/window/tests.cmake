find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)

zp2_plain_test(frame_limiter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_limiter_test.cpp ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp)

# The window on fakes and the real one share a binary, so the window with its
# GUI, and the parts of the kit's core it keeps settings in, build once.
zp2_plain_test(window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fast3d_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/config.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/console_variable.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/context.cpp
          ${CMAKE_SOURCE_DIR}/portkit/fast/fast3d_window.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/resource_manager.cpp ${CMAKE_SOURCE_DIR}/portkit/core/thread_pool.cpp
          ${CMAKE_SOURCE_DIR}/portkit/fast/frame_runner.cpp
          ${CMAKE_SOURCE_DIR}/portkit/fast/gfx_clear_gl.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gl_state.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gui.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gui_window.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/imgui_ex.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/sdl_input.cpp
          ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp
          ${CMAKE_SOURCE_DIR}/portkit/window/sdl_window_backend.cpp
          ${CMAKE_SOURCE_DIR}/portkit/window/window.cpp
          ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp
  LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json PkgConfig::ZP2_LIBZIP
  # Mesa and the X libraries keep caches for the process's life.
  ENV ASAN_OPTIONS=detect_leaks=0)
