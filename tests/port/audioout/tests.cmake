# Both watch the output path's calls of the PC music mix.
set(_mix_watch ${CMAKE_CURRENT_LIST_DIR}/pcm_mix_watch.cpp)
zp2_fixed_test(audioout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_test.cpp ${_mix_watch})
zp2_fixed_test(audioout_fresh_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_fresh_test.cpp ${_mix_watch})
foreach(t audioout_test audioout_fresh_test)
  target_link_options(${t} PRIVATE -Wl,--wrap=zp2_pcm_mix)
endforeach()
