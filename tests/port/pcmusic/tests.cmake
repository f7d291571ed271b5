set(_pcm ${CMAKE_SOURCE_DIR}/port/pcmusic)
# Discovery under a temporary HOME; the test counts the emptying of the player's bags.
zp2_plain_test(pcmusic_discovery_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_text_test.cpp ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp
    ${_pcm}/music_text.cpp ${_pcm}/discovery.cpp)
