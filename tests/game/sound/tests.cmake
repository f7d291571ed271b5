# Game sound.
zp2_game_test(game_audio_placeholder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/not_yet_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/sound/not_yet.cpp)
