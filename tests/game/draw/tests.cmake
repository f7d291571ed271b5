# Game drawing.
zp2_game_test(game_frame_placeholders_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/not_yet_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/not_yet.cpp)
zp2_game_test(game_dl_trace_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dl_trace_test.cpp)
