list(APPEND ZP2_PORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/retrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watchdog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_handoff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_logic.cpp)
# The game's matrix and trigonometry library.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/trig.cpp ${CMAKE_CURRENT_LIST_DIR}/mtx.cpp ${CMAKE_CURRENT_LIST_DIR}/mtx_wide.cpp)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mtx_fixed.cpp)
# Game threads on host threads, message queues and events.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread.cpp ${CMAKE_CURRENT_LIST_DIR}/queue.cpp ${CMAKE_CURRENT_LIST_DIR}/link.cpp)
# The retrace timer and watchdog threads, the SP task calls and the device calls.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/retrace_thread.cpp ${CMAKE_CURRENT_LIST_DIR}/gfx_calls.cpp ${CMAKE_CURRENT_LIST_DIR}/devices.cpp)
