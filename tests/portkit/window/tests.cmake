find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)

# The window with its GUI, and the parts of the kit's core it keeps settings in.
set(ZP2_WINDOW_TEST_SOURCES
  ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/config.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/console_variable.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/context.cpp
  ${CMAKE_SOURCE_DIR}/portkit/fast/fast3d_window.cpp
  ${CMAKE_SOURCE_DIR}/portkit/fast/frame_runner.cpp
  ${CMAKE_SOURCE_DIR}/portkit/fast/gfx_clear_gl.cpp
  ${CMAKE_SOURCE_DIR}/portkit/gui/gl_state.cpp
  ${CMAKE_SOURCE_DIR}/portkit/gui/gui.cpp
  ${CMAKE_SOURCE_DIR}/portkit/gui/gui_window.cpp
  ${CMAKE_SOURCE_DIR}/portkit/gui/imgui_ex.cpp
  ${CMAKE_SOURCE_DIR}/portkit/gui/sdl_input.cpp
  ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp
  ${CMAKE_SOURCE_DIR}/portkit/window/sdl_window_backend.cpp
  ${CMAKE_SOURCE_DIR}/portkit/window/window.cpp)
set(ZP2_WINDOW_TEST_LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json)
# Mesa and the X libraries keep caches for the process's life.
set(ZP2_WINDOW_TEST_ENV ASAN_OPTIONS=detect_leaks=0)

zp2_plain_test(frame_limiter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_limiter_test.cpp ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp)
zp2_plain_test(fast3d_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fast3d_window_test.cpp ${ZP2_WINDOW_TEST_SOURCES}
  LIBS ${ZP2_WINDOW_TEST_LIBS} ENV ${ZP2_WINDOW_TEST_ENV})
zp2_plain_test(window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${ZP2_WINDOW_TEST_SOURCES}
  LIBS ${ZP2_WINDOW_TEST_LIBS} ENV ${ZP2_WINDOW_TEST_ENV})
