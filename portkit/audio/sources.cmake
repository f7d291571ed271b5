find_package(SDL2 REQUIRED)
find_package(spdlog REQUIRED)
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sample_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp)
list(APPEND ZP2_PORTKIT_LIBS SDL2::SDL2 spdlog::spdlog)
