find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)

# The back end on the real window under Xvfb, with the window's own sources
# and the combiner it makes programs for.
zp2_plain_test(gfx_opengl_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/decal_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/state_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/programs_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/framebuffers_test.cpp
          ${CMAKE_SOURCE_DIR}/renderer/gfx_opengl/gfx_opengl.cpp
          ${CMAKE_SOURCE_DIR}/renderer/gfx_opengl/program_text.cpp
          ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp
          ${CMAKE_SOURCE_DIR}/renderer/interpreter/combiner_formula.cpp
          ${CMAKE_SOURCE_DIR}/renderer/interpreter/combiner_translate.cpp
          ${CMAKE_SOURCE_DIR}/port/menu/settings_hooks.cpp
          ${CMAKE_SOURCE_DIR}/port/menu/settings_rules.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/globals.cpp
          ${ZP2_REAL_WINDOW_SOURCES}
  LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json PkgConfig::ZP2_LIBZIP
  # Mesa and the X libraries keep caches for the process's life.
  ENV ASAN_OPTIONS=detect_leaks=0)
