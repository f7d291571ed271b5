# Racing: the shared records' accessors.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/accessors.cpp)
