# The racer record's layout, and the race's records reached by index.
zp2_fixed_test(game_race_records_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
zp2_game_test(game_race_accessors_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessors_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
# The race test kit's ring, fakes and placed racers.
zp2_game_test(game_race_kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_kit_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/core/logic.cpp ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The pre-race card over fakes of the text bank, archive, images and layout.
zp2_game_test(game_race_intro_card_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/intro_card_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/intro_card.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp WRAP func_80066574)
# The game-object list: its create, update and draw passes.
zp2_game_test(game_race_objects_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The level-object spawn pass over rows in a pack, with recording spawners.
zp2_game_test(game_race_spawn_pass_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/spawn_pass_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/spawn_pass.cpp ${CMAKE_SOURCE_DIR}/game/race/level_rows.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/packs.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_stream.cpp
  ${CMAKE_SOURCE_DIR}/game/core/lz_huffman.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_800ABD7C zp2_test_weapon_load zp2_refill_load)
# The per-racer services: buckets, the tracker's side, the branch score, view
# buttons, contact sounds, the slide hum and the ground darkening.
zp2_game_test(game_race_services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/racer_services.cpp ${CMAKE_SOURCE_DIR}/game/race/route.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_cam_zoom zp2_stray_view func_800F1604)
# The progress step: laps, lap times, finishing, records and the time trial.
zp2_game_test(game_race_progress_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/progress.cpp ${CMAKE_SOURCE_DIR}/game/race/route.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_stray_view)
# The cameras: the chase camera, the other modes and the one-player inset.
zp2_game_test(game_race_cameras_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cameras_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/chase_camera.cpp ${CMAKE_SOURCE_DIR}/game/race/camera_modes.cpp
  ${CMAKE_SOURCE_DIR}/game/race/camera_walks.cpp ${CMAKE_SOURCE_DIR}/game/race/camera_events.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit
  WRAP ${ZP2_RACE_KIT_WRAP} zp2_improved_camera zp2_cam_extra zp2_cam_tune zp2_look_bits)
# The staged start: pre-race cameras, countdown, crowd, searchlights.
zp2_game_test(game_race_start_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_start_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/race_start.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The racer update, the bike's driving forces and nitro, and the body step.
zp2_game_test(game_race_racer_update_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/racer_update_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/racer_update.cpp ${CMAKE_SOURCE_DIR}/game/race/driving_forces.cpp
  ${CMAKE_SOURCE_DIR}/game/race/body_step.cpp ${CMAKE_SOURCE_DIR}/game/race/progress.cpp
  ${CMAKE_SOURCE_DIR}/game/race/route.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_stray_view func_800FD824 func_800FDA98 func_800FDBFC)
# The start gantry on the recorded display list, over the staged start's state.
zp2_game_test(game_race_gantry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_gantry_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/start_gantry.cpp ${CMAKE_SOURCE_DIR}/game/race/race_start.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} func_8004E594 func_800EE224 func_80056850 func_80056980)
# The arena vehicle (its body, handling and copy) and the Ships cheat.
zp2_game_test(game_race_arena_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/arena_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ships_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/arena_body.cpp ${CMAKE_SOURCE_DIR}/game/race/arena_vehicle.cpp
  ${CMAKE_SOURCE_DIR}/game/race/ships.cpp ${CMAKE_SOURCE_DIR}/game/race/racer_update.cpp
  ${CMAKE_SOURCE_DIR}/game/race/driving_forces.cpp ${CMAKE_SOURCE_DIR}/game/race/body_step.cpp
  ${CMAKE_SOURCE_DIR}/game/race/progress.cpp ${CMAKE_SOURCE_DIR}/game/race/route.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_stray_view func_800FDD50 func_800F24FC)
# Drone mode over the kit's ring: waves, hits, prizes, awards, guns and the drawing.
zp2_game_test(game_race_drones_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/drones_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/drones.cpp ${CMAKE_SOURCE_DIR}/game/race/drone_draw.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} func_80058940)
# The time-trial ghost: sample coding, recorder and player, the HUD queries,
# the draw.
zp2_game_test(game_race_ghost_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ghost_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/ghost.cpp ${CMAKE_SOURCE_DIR}/game/race/ghost_draw.cpp
  ${CMAKE_SOURCE_DIR}/game/race/ghost_samples.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The computer driver: the pad it fills, and its look-ahead walk.
zp2_game_test(game_race_computer_driver_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/computer_driver_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/race/computer_driver.cpp ${CMAKE_SOURCE_DIR}/game/race/driver_walk.cpp
  ${CMAKE_SOURCE_DIR}/game/race/route.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_stray_view func_800F1024)
