find_package(SDL2 REQUIRED)
zp2_plain_test(portkit_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
    ${CMAKE_SOURCE_DIR}/portkit/audio/sample_queue.cpp ${CMAKE_SOURCE_DIR}/portkit/audio/audio_player.cpp
  LIBS SDL2::SDL2
  ENV SDL_AUDIODRIVER=dummy)
