zp2_fixed_test(layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LIBS zp2_game_fixture)
