# The front end's pieces written so far.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backdrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/carousel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packed_mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_life.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pak_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_pages.cpp)
