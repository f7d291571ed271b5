# Track and world: the track load and its command-stream compiler, the data
# preparation with its limits, the route and its position trackers, the view
# records with their fog, the sky and view background, the moving blocks and
# the collision queries, the asset sets, the weapon pods and the lit track
# models of types 23 and 24, the light glows, the animated scenery and the
# placed images and discs.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/track_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_prepare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/section_count.cpp
  ${CMAKE_CURRENT_LIST_DIR}/route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sky.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collision_rays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vertex_lights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_sets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pickups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moving_lights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trackside_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_boxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_movers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_sprites.cpp)
