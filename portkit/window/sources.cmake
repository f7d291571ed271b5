find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_limiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_window_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
list(APPEND ZP2_PORTKIT_LIBS SDL2::SDL2 OpenGL::GL)
