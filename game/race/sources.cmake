# Racing: the shared records' accessors, and the route's section count until
# the track load keeps it.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/accessors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/section_count_not_yet.cpp)
