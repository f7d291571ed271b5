find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)
zp2_plain_test(portkit_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
    ${CMAKE_SOURCE_DIR}/portkit/audio/sample_queue.cpp ${CMAKE_SOURCE_DIR}/portkit/audio/audio_player.cpp
    ${CMAKE_SOURCE_DIR}/portkit/audio/audio.cpp ${_core}/context.cpp
  LIBS SDL2::SDL2 nlohmann_json::nlohmann_json spdlog::spdlog
  ENV SDL_AUDIODRIVER=dummy)
