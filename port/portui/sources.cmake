# The widget toolkit, with the UI font from Debian's fonts-roboto-unhinted
# (scripts/setup installs it): its bytes are linked in, never kept in the tree.
include(${CMAKE_SOURCE_DIR}/tools/embed_file.cmake)
find_file(ZP2_UI_FONT_FILE Roboto-Medium.ttf
  PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF /usr/share/fonts/truetype/roboto/unhinted
  NO_DEFAULT_PATH)
if(NOT ZP2_UI_FONT_FILE)
  message(FATAL_ERROR "Roboto-Medium.ttf not found: install fonts-roboto-unhinted (scripts/setup)")
endif()
set(ZP2_UI_FONT_SOURCE ${ZP2_GENERATED_DIR}/zp2_ui_font.cpp)
zp2_embed_file(${ZP2_UI_FONT_FILE} ${ZP2_UI_FONT_SOURCE} zp2_ui_font)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/portui.cpp ${ZP2_UI_FONT_SOURCE})
list(APPEND ZP2_PORT_LIBS zp2_imgui)
