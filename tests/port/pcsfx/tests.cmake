set(_sfx ${CMAKE_SOURCE_DIR}/port/pcsfx)
# The WAV reader and the loading of match rows, over a pool and a ROM image of the test's own.
zp2_plain_test(pcsfx_rows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sfx_rows_test.cpp ${_sfx}/wav.cpp
    ${_sfx}/sfx_load.cpp ${_sfx}/matches.cpp ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp
    ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pcm_silent.cpp ${CMAKE_SOURCE_DIR}/tests/support/rom_bytes.cpp)
# The whole path in the program's own memory, below 4 GB where the game is linked.
zp2_fixed_test(pcsfx_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcsfx_test.cpp)
# The same code in a position-independent program.
zp2_plain_test(pcsfx_high_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcsfx_high_test.cpp ${_sfx}/pcsfx.cpp ${_sfx}/wav.cpp ${_sfx}/sfx_load.cpp
    ${_sfx}/matches.cpp ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp
    ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/pcm_silent.cpp
    ${CMAKE_SOURCE_DIR}/port/pcmusic/discovery.cpp ${CMAKE_SOURCE_DIR}/port/pcmusic/music_text.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/rom_bytes.cpp)
