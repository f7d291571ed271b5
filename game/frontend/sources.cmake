# Placeholders for the pak message and note screens' updates.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp)
