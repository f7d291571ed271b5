# Track and world: the track load and its command-stream compiler.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/track_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_stream.cpp)
