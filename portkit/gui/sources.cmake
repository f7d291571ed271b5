# Dear ImGui 1.86 from Debian: the library already holds the SDL2 and OpenGL3
# back ends.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
if(NOT TARGET zp2_imgui)
  find_path(ZP2_IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui REQUIRED)
  find_library(ZP2_IMGUI_LIBRARY imgui REQUIRED)
  # Its font packing comes from Debian's stb library.
  find_library(ZP2_STB_LIBRARY stb REQUIRED)
  add_library(zp2_imgui INTERFACE)
  target_include_directories(zp2_imgui INTERFACE ${ZP2_IMGUI_INCLUDE})
  target_link_libraries(zp2_imgui INTERFACE ${ZP2_IMGUI_LIBRARY} ${ZP2_STB_LIBRARY} SDL2::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})
endif()
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gl_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imgui_ex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp)
list(APPEND ZP2_PORTKIT_LIBS zp2_imgui SDL2::SDL2 OpenGL::GL)
