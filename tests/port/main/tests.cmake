zp2_plain_test(frame_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_loop_test.cpp ${CMAKE_SOURCE_DIR}/port/main/frame_loop.cpp)
zp2_plain_test(previous_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/previous_run_test.cpp ${CMAKE_SOURCE_DIR}/port/main/previous_run.cpp)
zp2_plain_test(startup_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_process_test.cpp)
target_compile_definitions(startup_process_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>")
add_dependencies(startup_process_test brackenmoor)
zp2_fixed_test(rom_step_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_step_test.cpp)
