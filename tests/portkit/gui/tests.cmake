find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
zp2_plain_test(imgui_ex_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_ex_test.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/imgui_ex.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/sdl_input.cpp
  LIBS zp2_imgui SDL2::SDL2)
