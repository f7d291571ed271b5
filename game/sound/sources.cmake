# Game sound: the audio driver, the music control, and a stand-in for the effect service.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/audio_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp)
