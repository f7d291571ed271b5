# The texture cache and import on the recording back end; texels in test buffers.
include(${CMAKE_SOURCE_DIR}/renderer/interpreter/plain_sources.cmake)
zp2_plain_test(texture_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cache_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bounds_test.cpp ${CMAKE_CURRENT_LIST_DIR}/texture_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hash_memo_test.cpp
    ${ZP2_INTERPRETER_PLAIN_SOURCES}
  LIBS ${ZP2_INTERPRETER_PLAIN_LIBS})
# The diagnostic switches, read once per process.
zp2_plain_test(texture_diagnostics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp ${ZP2_INTERPRETER_PLAIN_SOURCES}
  LIBS ${ZP2_INTERPRETER_PLAIN_LIBS})
