add_library(zp2_game_ultra_fixture OBJECT ${CMAKE_CURRENT_LIST_DIR}/game_spin.cpp)
zp2_fixed_test(threads_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp LIBS zp2_game_ultra_fixture)
zp2_game_test(threads_boot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/boot_thread_test.cpp)
