# The racer record's layout, and the race's records reached by index.
zp2_fixed_test(game_race_records_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
zp2_game_test(game_race_accessors_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessors_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/race/section_count_not_yet.cpp)
