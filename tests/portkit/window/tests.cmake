zp2_plain_test(frame_limiter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_limiter_test.cpp ${CMAKE_SOURCE_DIR}/portkit/window/frame_limiter.cpp)
