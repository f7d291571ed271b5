find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
# The named keys and the GUI layer share a binary, so the key sources build once.
zp2_plain_test(gui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/imgui_ex_test.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/config.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/console_variable.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/context.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gl_state.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gui.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/gui_window.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/imgui_ex.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/sdl_input.cpp
  LIBS zp2_imgui SDL2::SDL2 OpenGL::GL spdlog::spdlog nlohmann_json::nlohmann_json)
