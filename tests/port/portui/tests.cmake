# The toolkit headless, with the UI font made when the build was configured.
zp2_plain_test(portui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/portui_test.cpp
          ${CMAKE_SOURCE_DIR}/port/portui/portui.cpp
          ${ZP2_GENERATED_DIR}/zp2_ui_font.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/imgui_ex.cpp
          ${CMAKE_SOURCE_DIR}/portkit/gui/sdl_input.cpp
  LIBS zp2_imgui SDL2::SDL2)
