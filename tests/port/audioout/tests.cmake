# Both watch the output path's calls of the PC music mix.
set(_mix_watch ${CMAKE_CURRENT_LIST_DIR}/pcm_mix_watch.cpp)
zp2_fixed_test(audioout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_test.cpp ${_mix_watch} WRAP zp2_pcm_mix)
zp2_fixed_test(audioout_fresh_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_fresh_test.cpp ${_mix_watch}
  WRAP zp2_pcm_mix)
