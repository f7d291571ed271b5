# Depths read back at points of a multisampled frame buffer, as the lens
# flares ask for them every frame (a software renderer here: report only).
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
add_executable(bench_pixel_depth ${CMAKE_CURRENT_LIST_DIR}/pixel_depth_bench.cpp
  ${CMAKE_SOURCE_DIR}/renderer/gfx_opengl/gfx_opengl.cpp
  ${CMAKE_SOURCE_DIR}/renderer/gfx_opengl/program_text.cpp
  ${CMAKE_SOURCE_DIR}/renderer/interpreter/cc_features.cpp
  ${CMAKE_SOURCE_DIR}/renderer/interpreter/combiner_formula.cpp
  ${CMAKE_SOURCE_DIR}/port/menu/settings_hooks.cpp
  ${CMAKE_SOURCE_DIR}/port/menu/settings_rules.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/globals.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/console_variable.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/config.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
  ${CMAKE_SOURCE_DIR}/portkit/core/context.cpp)
target_include_directories(bench_pixel_depth PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_pixel_depth PRIVATE benchmark::benchmark SDL2::SDL2 OpenGL::GL spdlog::spdlog
  nlohmann_json::nlohmann_json)
