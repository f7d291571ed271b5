# The track blocks' command-stream compiler over host arrays, with the
# sanitizers.
zp2_plain_test(game_track_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp ${CMAKE_CURRENT_LIST_DIR}/no_game_stream.cpp
          ${CMAKE_SOURCE_DIR}/game/track/track_stream.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
