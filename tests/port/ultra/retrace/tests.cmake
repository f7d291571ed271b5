zp2_plain_test(retrace_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/retrace_test.cpp ${CMAKE_CURRENT_LIST_DIR}/watchdog_test.cpp
          ${CMAKE_SOURCE_DIR}/port/ultra/retrace.cpp ${CMAKE_SOURCE_DIR}/port/ultra/watchdog.cpp)
zp2_fixed_test(retrace_smoke_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/retrace_smoke_test.cpp)
