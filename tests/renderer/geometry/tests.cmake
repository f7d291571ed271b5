# The geometry stage on test buffers: the interpreter without game memory.
include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
zp2_plain_test(renderer_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/matrix_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vertex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_test.cpp ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry_fixture.cpp
    ${ZP2_INTERPRETER_PLAIN_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/geometry_fixture.cpp ${ZP2_INTERPRETER_PLAIN_SOURCES}
  LIBS ${ZP2_INTERPRETER_PLAIN_LIBS})
# The audit reads its switch once: each case runs in a child, on game memory.
zp2_fixed_test(renderer_geometry_audit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp WRAP zp2_audit_note)
