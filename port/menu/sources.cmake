list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_hooks.cpp ${CMAKE_CURRENT_LIST_DIR}/settings_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_hooks.cpp)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_hooks.cpp)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_window.cpp ${CMAKE_CURRENT_LIST_DIR}/small_windows.cpp ${CMAKE_CURRENT_LIST_DIR}/option_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_page.cpp ${CMAKE_CURRENT_LIST_DIR}/advanced_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/action_table.cpp ${CMAKE_CURRENT_LIST_DIR}/action_bindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls_page.cpp ${CMAKE_CURRENT_LIST_DIR}/input_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_keys.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saves_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cheats_page.cpp)
