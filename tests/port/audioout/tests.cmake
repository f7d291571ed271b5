zp2_fixed_test(audioout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_test.cpp)
zp2_fixed_test(audioout_fresh_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audioout_fresh_test.cpp)
