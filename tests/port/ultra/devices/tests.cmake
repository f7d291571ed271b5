zp2_plain_test(device_logic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_logic_test.cpp ${CMAKE_SOURCE_DIR}/port/ultra/device_logic.cpp)
zp2_fixed_test(device_calls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_calls_test.cpp)
