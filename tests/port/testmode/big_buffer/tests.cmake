zp2_fixed_test(big_buffer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/big_buffer_test.cpp)

# A program started with its low ranges already taken by a preloaded library.
add_library(zp2_test_low_blocker SHARED ${CMAKE_CURRENT_LIST_DIR}/blocker_preload.cpp)
target_compile_options(zp2_test_low_blocker PRIVATE -fno-sanitize=all)
target_link_options(zp2_test_low_blocker PRIVATE -fno-sanitize=all)
add_executable(moved_probe ${CMAKE_CURRENT_LIST_DIR}/moved_probe.cpp)
zp2_link_runtime(moved_probe)
zp2_fixed_layout(moved_probe)
zp2_plain_test(moved_reservation_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/moved_test.cpp)
target_compile_definitions(moved_reservation_test PRIVATE ZP2_MOVED_PROBE="$<TARGET_FILE:moved_probe>"
                           ZP2_BLOCKER="$<TARGET_FILE:zp2_test_low_blocker>")
add_dependencies(moved_reservation_test moved_probe zp2_test_low_blocker)
