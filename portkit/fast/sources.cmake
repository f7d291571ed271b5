find_package(OpenGL REQUIRED)
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fast3d_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_clear_gl.cpp)
list(APPEND ZP2_PORTKIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_bridge.cpp ${CMAKE_CURRENT_LIST_DIR}/not_yet_pixel_depth.cpp)
list(APPEND ZP2_PORTKIT_LIBS OpenGL::GL)
