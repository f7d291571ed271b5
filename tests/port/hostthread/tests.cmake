zp2_plain_test(hostthread_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostthread_test.cpp ${CMAKE_SOURCE_DIR}/port/hostthread/hostthread.cpp)
