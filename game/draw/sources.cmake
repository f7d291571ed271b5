# Game drawing: for now only the frame placeholders the scheduler needs.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_not_yet.cpp)
