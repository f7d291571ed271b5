zp2_plain_test(pixel_depth_bridge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_depth_bridge_test.cpp ${CMAKE_SOURCE_DIR}/portkit/fast/gfx_bridge.cpp
          ${CMAKE_SOURCE_DIR}/portkit/fast/not_yet_pixel_depth.cpp)
