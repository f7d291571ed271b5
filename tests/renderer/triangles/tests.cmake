# Triangle submission, viewport, scissor and rectangles on the recording back
# end; loaded vertices written by the tests.
include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
zp2_plain_test(renderer_triangles_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/submission_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rectangles_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp ${CMAKE_CURRENT_LIST_DIR}/s2dex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/triangle_fixture.cpp ${ZP2_INTERPRETER_PLAIN_SOURCES}
  LIBS ${ZP2_INTERPRETER_PLAIN_LIBS})
# ZP2_HIDE_TEX and the diagnostics compare N64 addresses: on game memory, the
# switches in children.
zp2_fixed_test(renderer_triangles_hide_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hide_test.cpp ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp)
