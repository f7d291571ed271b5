# Racing: the shared records' accessors, the game-object list, the level-object
# spawn pass, the per-racer services, the route side and branch score, the
# buckets, the progress step, the racer update with its driving forces and body
# step, the arena vehicle, the ships, the cameras, the staged start with its
# gantry, and drone mode.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/accessors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arena_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arena_vehicle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/body_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buckets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera_modes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera_walks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chase_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/computer_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driving_forces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drone_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ghost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ghost_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ghost_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intro_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/racer_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/racer_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ships.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spawn_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_gantry.cpp)
