# The host's keyboard and gamepads as the game's controllers, and host rumble.
list(APPEND ZP2_PORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pad_db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rumble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rumble_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rumble_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_checksum.cpp)
# The controller pak image file, the game's pak calls and the Saves page's side.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_store.cpp ${CMAKE_CURRENT_LIST_DIR}/pak_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pak_menu.cpp)
list(APPEND ZP2_PORT_LIBS SDL2::SDL2)
