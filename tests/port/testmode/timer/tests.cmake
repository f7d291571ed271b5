zp2_fixed_test(testmode_timer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp)
