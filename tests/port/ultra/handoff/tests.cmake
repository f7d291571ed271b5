zp2_plain_test(handoff_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handoff_test.cpp ${CMAKE_CURRENT_LIST_DIR}/gfx_checks_test.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/gfx_handoff.cpp ${CMAKE_SOURCE_DIR}/port/ultra/gfx_checks.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/retrace.cpp)
zp2_fixed_test(handoff_calls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/handoff_calls_test.cpp)
