list(APPEND ZP2_PORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fingerprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/varlog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/big_buffer.cpp)
