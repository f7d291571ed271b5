# A race frame of the kit with every weapon family busy (object pass and four
# views' draws), beside the same race with weapons off.
set(_sup ${CMAKE_SOURCE_DIR}/tests/support)
add_executable(bench_weapons_frame ${CMAKE_CURRENT_LIST_DIR}/weapons_frame_bench.cpp
  ${_sup}/game_thread.cpp ${_sup}/game_core.cpp ${_sup}/call_watch.cpp ${_sup}/child_process.cpp
  ${_sup}/lz_encoders.cpp ${_sup}/lz_vectors.cpp ${_sup}/synthetic_rom.cpp ${_sup}/ring_track.cpp
  ${_sup}/race_fakes.cpp ${_sup}/sound_watch.cpp)
set(_runtime ${ZP2_RUNTIME_LIBS})
list(REMOVE_ITEM _runtime zp2_game)
target_link_libraries(bench_weapons_frame PRIVATE ${_runtime})
set(_weapons "")
foreach(f effect_pool explosions impact item_use main_gun protective tint holder holder_frame weapon_fade shots
    shot_draw smoke missiles leader_missile missile_launchers flame_holder phosphor_flare flame_exhaust
    static_pulse mortar_launchers mortar_shell proximity_mine laser_mine mine_layers warp_reset quill_holder
    magnetic_mine effect_launchers beam_weapons head_lamp drop_shadow contact_sparks light_trails)
  list(APPEND _weapons ${CMAKE_SOURCE_DIR}/game/weapons/${f}.cpp)
endforeach()
zp2_objects(zp2_game_bench_weapons_frame SOURCES ${_weapons} ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/race/route.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/positioned.cpp)
target_link_libraries(bench_weapons_frame PRIVATE zp2_game_bench_weapons_frame benchmark::benchmark Threads::Threads)
target_include_directories(bench_weapons_frame PRIVATE ${CMAKE_SOURCE_DIR} ${ZP2_GENERATED_DIR})
zp2_fixed_layout(bench_weapons_frame)
# The kit's sound and rumble posts stand in for the game's (as in its tests).
foreach(w func_8005CCE0 func_8005CD90 func_8005CE14 func_8005CFE0 func_800732D8)
  target_link_options(bench_weapons_frame PRIVATE -Wl,--wrap=${w})
endforeach()
