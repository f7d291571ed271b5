# The track blocks' command-stream compiler over host arrays, with the
# sanitizers.
zp2_plain_test(game_track_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp ${CMAKE_CURRENT_LIST_DIR}/no_game_stream.cpp
          ${CMAKE_SOURCE_DIR}/game/track/track_stream.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
# The track load on game threads over block files in a ROM image, with the
# real heap, ROM reads and LZ-Huffman decoders; relocation and the section
# pass are recording fakes.
zp2_game_test(game_track_load_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/track_load.cpp ${CMAKE_SOURCE_DIR}/game/track/track_stream.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_stream.cpp ${CMAKE_SOURCE_DIR}/game/core/lz_huffman.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  WRAP zp2_heap_kind zp2_look_bits)
# A block's data record prepared for the race and its limits, over chunks in
# game memory through the real converter; the heap is the test's own.
zp2_game_test(game_track_prepare_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prepare_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prepare_rig.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/track_prepare.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
    ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
# The moving blocks' transforms, chain passes and draw matrices, with the
# maths library; the interpolation identity and the fixed conversion watched.
zp2_game_test(game_track_motion_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP zp2_mtx_id func_80057884)
# The sphere sweep over blocks prepared by the real preparation.
zp2_game_test(game_track_collision_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prepare_rig.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/collision.cpp ${CMAKE_SOURCE_DIR}/game/track/track_prepare.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
# The segment query and the rays on the sweep's walker, over the same blocks;
# the static course's section pass over a prepared block and a moving one,
# with the real segment query.
set(_queries ${CMAKE_SOURCE_DIR}/game/track/collision.cpp ${CMAKE_SOURCE_DIR}/game/track/collision_rays.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_prepare.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_track_collision_rays_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_rays_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prepare_rig.cpp GAME ${_queries})
zp2_game_test(game_track_section_pass_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/section_pass_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prepare_rig.cpp GAME ${_queries})
# The route graph and the position trackers over routes the tests write, and
# racer placement through them.
zp2_game_test(game_track_route_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/route_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/route.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP zp2_stray_view)
# The view records, viewports, fog from the road, the matrix pool and the
# model lookups over the route fixture with the real trackers.
zp2_game_test(game_track_views_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/views_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/views.cpp ${CMAKE_SOURCE_DIR}/game/track/route.cpp
       ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP func_8004EF78 zp2_look_bits)
# The sky textures, view background and second sky layer over lists in test
# memory; the wide factor and the vertex tags watched.
zp2_game_test(game_track_sky_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sky_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/sky.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_wide_factor zp2_vtx_tag)
# The standings, respawn on the ring route with the real trackers, the arena
# starts through the real object list, and the nitro queue.
zp2_game_test(game_track_standings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/standings_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/standings.cpp ${CMAKE_SOURCE_DIR}/game/track/route.cpp
       ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_stray_view)
# Object lighting over a small static course the tests write, its limits
# registered as a load would.
zp2_game_test(game_track_lights_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lights_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/lights.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
# The course's vertex colours round the views' cameras over a straight route
# the tests write.
zp2_game_test(game_track_vertex_lights_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vertex_lights_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/vertex_lights.cpp ${CMAKE_SOURCE_DIR}/game/track/lights.cpp
       ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
# Weapon pods through the real object list, lists in the game data's list
# span, the route and the sweep stood in for; the asset sets they load.
zp2_game_test(game_track_pickups_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pickups_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/pickups.cpp ${CMAKE_SOURCE_DIR}/game/track/asset_sets.cpp
       ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80079F28 func_8007B768)
# The lit track models of types 23 and 24 through the real object list,
# maths and lighting; the route and the model loads stood in for.
zp2_game_test(game_track_models_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_models_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/track_models.cpp ${CMAKE_SOURCE_DIR}/game/track/lights.cpp
       ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
       ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_8007B768)
# The moving track lights over the route fixture, with the real trackers,
# object list, light list and maths.
zp2_game_test(game_track_moving_lights_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/moving_lights_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/moving_lights.cpp ${CMAKE_SOURCE_DIR}/game/track/lights.cpp
       ${CMAKE_SOURCE_DIR}/game/track/route.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
       ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The trackside camera points and camera over the route fixture, with the
# real trackers and object list.
zp2_game_test(game_track_trackside_camera_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/trackside_camera_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/trackside_camera.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
       ${CMAKE_SOURCE_DIR}/game/track/route.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
       ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
       ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The box rows' spawner and the ambient sound boxes through the real object
# list; the sound calls and the movers' spawners are recording fakes.
zp2_game_test(game_track_sound_boxes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_boxes_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/sound_boxes.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Flash lights and particle emitters with the real object list, maths and
# route trackers; the random draws scripted through a wrap.
zp2_game_test(game_track_flash_objects_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_objects_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ring_track.cpp ${CMAKE_SOURCE_DIR}/tests/support/scripted_random.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/flash_objects.cpp ${CMAKE_SOURCE_DIR}/game/track/route.cpp
       ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940)
# The light glows through the real object list, heap and maths; the texture
# loads and the glare stood in for, the wide factor wrapped.
zp2_game_test(game_track_glows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/glows_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/glows.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp
  WRAP zp2_wide_factor)
# The animated scenery with the scene player faked, and the placed images and
# discs through the real object list, heap and maths.
zp2_game_test(game_track_scenery_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenery_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/scenery.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The box rows' model movers, and their leapers, swarms and passing flyer,
# with the real object list, box fields and maths; the random draws scripted
# through a wrap.
zp2_game_test(game_track_box_movers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/box_movers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_fakes.cpp ${CMAKE_SOURCE_DIR}/tests/support/scripted_random.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/box_movers.cpp ${CMAKE_SOURCE_DIR}/game/track/sound_boxes.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940)
zp2_game_test(game_track_box_sprites_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/box_sprites_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_fakes.cpp ${CMAKE_SOURCE_DIR}/tests/support/scripted_random.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/track/box_sprites.cpp ${CMAKE_SOURCE_DIR}/game/track/sound_boxes.cpp
       ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940)
# The builder-made track end to end: its ROM form through the real load,
# preparation and section pass, raced on and drawn by the whole game code.
zp2_fixed_test(game_track_world_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_test.cpp
  WRAP func_801114B0 func_800ABD7C func_800ABE68 func_8005E004 func_8005CCE0 func_8005CD90 func_8005CE14)
