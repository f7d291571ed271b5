find_package(OpenGL REQUIRED)
list(APPEND ZP2_RENDERER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gfx_opengl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/not_yet_texture_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_text.cpp)
list(APPEND ZP2_RENDERER_LIBS OpenGL::GL)
