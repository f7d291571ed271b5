set(_audio_exec ${CMAKE_SOURCE_DIR}/audiolib/command_list.cpp ${CMAKE_SOURCE_DIR}/audiolib/adpcm.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
zp2_plain_test(audio_exec_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exec_test.cpp ${_audio_exec})
zp2_plain_test(audio_exec_stats_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exec_stats_test.cpp ${_audio_exec})
