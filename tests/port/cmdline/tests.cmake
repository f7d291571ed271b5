zp2_plain_test(cmdline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp ${CMAKE_SOURCE_DIR}/port/cmdline/cmdline.cpp
          ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
