include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
zp2_plain_test(pixel_depth_bridge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_depth_bridge_test.cpp ${CMAKE_SOURCE_DIR}/portkit/fast/gfx_bridge.cpp
          ${ZP2_INTERPRETER_PLAIN_SOURCES}
  LIBS ${ZP2_INTERPRETER_PLAIN_LIBS})
