# Screen tints: setters, the area wash, the decay and the draw.
zp2_game_test(game_weapons_tint_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tint_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/tint.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The impact, the contact response and the racer's impact object.
zp2_game_test(game_weapons_impact_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/impact_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/impact.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_no_lod)
# The weapon holder: hand-over, take-up, the shared helpers, fade and views.
zp2_game_test(game_weapons_holder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/holder_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_801126FC func_80112FE8)
# A race's holders: made by the real placement, idle through the passes.
zp2_game_test(game_weapons_holder_race_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/holder_race_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/core/logic.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp ${CMAKE_SOURCE_DIR}/game/sound/positioned.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The effect pool: takes, the runner and its frees, the finish, the view mask.
zp2_game_test(game_weapons_effect_pool_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/effect_pool_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Explosions: the blast, the fireball and rings, the draw.
zp2_game_test(game_weapons_explosions_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/explosions_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/explosions.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/impact.cpp ${CMAKE_SOURCE_DIR}/game/weapons/tint.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The shot pool: carry, fire, hits, track, ends, flashes and streaks.
zp2_game_test(game_weapons_shots_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shots_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/shots.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
# The main gun: charge, levels, drain, repeat mode, rear gun and tone; the
# shot pool and the sounds recorded.
zp2_game_test(game_weapons_main_gun_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_gun_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/main_gun.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# Item use on the fire button: gates, the gun trigger and its click, the held
# codes' presses, the Quill Warp presses and the hand-out.
zp2_game_test(game_weapons_item_use_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_use_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/item_use.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_refill_count zp2_refill_weapon)
# The protective weapons on the holder's shared frame.
zp2_game_test(game_weapons_protective_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/protective_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/protective.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
