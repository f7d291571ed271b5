# The real program on the boot ROM in test mode, started as a player would.
zp2_plain_test(idle_run_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_run_test.cpp)
target_compile_definitions(idle_run_process_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>")
add_dependencies(idle_run_process_test brackenmoor)
