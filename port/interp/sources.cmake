# Frame interpolation: tags made on game threads, pairs and blends on the main thread.
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tags.cpp ${CMAKE_CURRENT_LIST_DIR}/drawn_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pairing.cpp ${CMAKE_CURRENT_LIST_DIR}/interp_log.cpp)
