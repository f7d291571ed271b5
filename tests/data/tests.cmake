zp2_fixed_test(layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LIBS zp2_game_fixture)
target_compile_definitions(layout_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>")
add_dependencies(layout_test brackenmoor)
