# A program that crashes on request, linked like the game.
add_executable(crash_probe ${CMAKE_CURRENT_LIST_DIR}/crash_probe.cpp)
zp2_link_runtime(crash_probe)
zp2_fixed_layout(crash_probe)

zp2_plain_test(crash_report_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_report_test.cpp)
target_compile_definitions(crash_report_test PRIVATE ZP2_CRASH_PROBE="$<TARGET_FILE:crash_probe>")
add_dependencies(crash_report_test crash_probe)

zp2_fixed_test(crash_symbol_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbol_test.cpp)
