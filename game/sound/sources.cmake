# Game sound: the audio driver, the music control, the effect requests and service, the speech queue,
# positioned and engine sounds.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/audio_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speech.cpp
  ${CMAKE_CURRENT_LIST_DIR}/positioned.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engines.cpp)
