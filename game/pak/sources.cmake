# The controller-pak thread and its request stack, the pak tools and the saved
# record's defaults, the request handlers and the rumble-pak service.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pak_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pak_tools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rumble_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_defaults.cpp)
