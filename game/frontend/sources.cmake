# The front end's pieces written so far, and placeholders for the pak message
# and note screens' updates.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backdrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bike_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bike_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bike_preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bike_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/carousel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packed_mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_life.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/not_yet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title_sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_pages.cpp)
