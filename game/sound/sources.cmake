# Game sound: for now only the audio-frame placeholder the scheduler needs.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp)
