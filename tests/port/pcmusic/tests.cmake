set(_pcm ${CMAKE_SOURCE_DIR}/port/pcmusic)
# Discovery under a temporary HOME; the test counts the emptying of the player's bags.
zp2_plain_test(pcmusic_discovery_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_text_test.cpp ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp
    ${_pcm}/music_text.cpp ${_pcm}/discovery.cpp)
# The player on fake tracks and on Ogg files encoded at test time.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ZP2_VORBIS_KIT)
  pkg_check_modules(ZP2_VORBIS_KIT REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbisfile vorbis ogg)
endif()
set(_player ${CMAKE_CURRENT_LIST_DIR}/player_rig.cpp ${_pcm}/player.cpp ${_pcm}/ogg_stream.cpp
  ${_pcm}/music_text.cpp ${_pcm}/discovery.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
zp2_plain_test(pcmusic_player_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ogg_test.cpp ${_player}
    ${CMAKE_SOURCE_DIR}/tests/support/ogg_files.cpp
  LIBS PkgConfig::ZP2_VORBIS_KIT)
# The music test switch, read once: a program of its own.
zp2_plain_test(pcmusic_test_switch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_test_switch_test.cpp ${_player}
  LIBS PkgConfig::ZP2_VORBIS_KIT)
# Through the output path, linked like the game.
zp2_fixed_test(pcmusic_output_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/ogg_files.cpp
  LIBS PkgConfig::ZP2_VORBIS_KIT WRAP func_8005C88C)
