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
# The shot pool: carry, fire, hits, track, ends, flashes and streaks; its draw.
zp2_game_test(game_weapons_shots_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shots_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shot_draw_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/shots.cpp ${CMAKE_SOURCE_DIR}/game/weapons/shot_draw.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Smoke trails: spawn, puffs and drift, fade, blinding and the draw.
zp2_game_test(game_weapons_smoke_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/smoke_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/smoke.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Missiles and rear-fire rockets: salvos, homing, the ends, the trail draw.
zp2_game_test(game_weapons_missiles_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/missiles_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/missiles.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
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
# The Leader Missile: launch, leader search, lock, blast and finish, sound, draw.
zp2_game_test(game_weapons_leader_missile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/leader_missile_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/leader_missile.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The missile launchers on the bike: states, flaps, launch, stow and draw.
zp2_game_test(game_weapons_missile_launchers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/missile_launchers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/missile_launchers.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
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
# The main gun of a kit race, pressed through the real race loop.
zp2_game_test(game_weapons_gun_race_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gun_race_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/main_gun.cpp ${CMAKE_SOURCE_DIR}/game/weapons/item_use.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/core/logic.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp ${CMAKE_SOURCE_DIR}/game/sound/positioned.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The Mortar and the Rear Maxibolt on the holder's shared frame.
zp2_game_test(game_weapons_mortar_launchers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mortar_launchers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/mortar_launchers.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_mtx_id)
# Mortar shells in the effect pool over a wall and a gap of their own.
zp2_game_test(game_weapons_mortar_shell_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mortar_shell_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/mortar_shell.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The mine layers on the bike: throws, the mines on board, spin, arms and release.
zp2_game_test(game_weapons_mine_layers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mine_layers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/mine_layers.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Proximity Mines on the kit's ring: arming, life, bounces, clinks, roaming, growth.
zp2_game_test(game_weapons_proximity_mine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/proximity_mine_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/proximity_mine.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/explosions.cpp ${CMAKE_SOURCE_DIR}/game/weapons/shots.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} func_80100DD8)
# Laser Mines on the kit's ring: the sweep, the shots, a moving block, the ends.
zp2_game_test(game_weapons_laser_mine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/laser_mine_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/laser_mine.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The warp reset on the kit's ring: respawn search, hold, release, camera, mends.
zp2_game_test(game_weapons_warp_reset_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/warp_reset_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/warp_reset.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
# The Quill Warp on the bike: presses, the lap mark, the stow, rings and draw.
zp2_game_test(game_weapons_quill_holder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/quill_holder_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/quill_holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The Quill Warp portals on the kit's ring: placing, the window, the warp,
# closing, the hum, a short pool, the draw and the surface grid.
zp2_game_test(game_weapons_quill_portals_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/quill_portals_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/quill_portals.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/item_use.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit)
# The Phosphor Flare: lifetime, the area wash through the real tints, the draw.
zp2_game_test(game_weapons_phosphor_flare_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/phosphor_flare_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/phosphor_flare.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/tint.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The Flame Exhaust effect: puffs, the chain, hits through the real impact,
# lifetime and the draw.
zp2_game_test(game_weapons_flame_exhaust_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/flame_exhaust_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/flame_exhaust.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/impact.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP} zp2_no_lod)
# The Flame Exhaust on the bike: swing, burn, loop, stow, over the real flame.
zp2_game_test(game_weapons_flame_holder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/flame_holder_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/flame_holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/flame_exhaust.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The Static Pulse on the kit's ring: route, jam, buckets, sound, draw, and
# the fire button of a jammed racer.
zp2_game_test(game_weapons_static_pulse_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/static_pulse_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/static_pulse.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/item_use.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/route.cpp ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit)
# The Magnetic Mine on the kit's ring: drop, charge, poles, the field, collapse.
zp2_game_test(game_weapons_magnetic_mine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/magnetic_mine_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/magnetic_mine.cpp ${CMAKE_SOURCE_DIR}/game/weapons/effect_pool.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp
  LIBS zp2_race_kit WRAP func_800FDA98)
# The weapons on the bike that launch item effects: Smoke Exhaust, Magnetic
# Mine, Phosphor Flare and Static Pulse, over the real dispatcher.
zp2_game_test(game_weapons_effect_launchers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/effect_launchers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/effect_launchers.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The Ion Sidecannon and the Rail Gun on the holder's shared frame, over the
# real buckets: the zone, the shot cadence, the target and the aim.
zp2_game_test(game_weapons_beam_weapons_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/beam_weapons_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/beam_weapons.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The Head Lamp on the holder's shared frame: lit time, light, beam, the dark trial.
zp2_game_test(game_weapons_head_lamp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/head_lamp_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/head_lamp.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp
  ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# Every racer's attachments: the drop shadow over a scripted ground, the
# contact sparks with scripted random numbers, the light trails.
zp2_game_test(game_weapons_attachments_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_shadow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contact_sparks_test.cpp ${CMAKE_CURRENT_LIST_DIR}/light_trails_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/scripted_random.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/drop_shadow.cpp ${CMAKE_SOURCE_DIR}/game/weapons/contact_sparks.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/light_trails.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940 func_80056C2C zp2_trail_tag)
# A kit race with every weapon family handed out and fired through the pads.
set(ZP2_WEAPON_SOURCES "")
foreach(f effect_pool explosions impact item_use main_gun protective tint holder holder_frame weapon_fade shots
    shot_draw smoke missiles leader_missile missile_launchers flame_holder phosphor_flare flame_exhaust
    static_pulse mortar_launchers mortar_shell proximity_mine laser_mine mine_layers warp_reset quill_holder
    magnetic_mine effect_launchers beam_weapons head_lamp drop_shadow contact_sparks light_trails)
  list(APPEND ZP2_WEAPON_SOURCES ${CMAKE_SOURCE_DIR}/game/weapons/${f}.cpp)
endforeach()
zp2_game_test(game_weapons_race_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/weapons_race_test.cpp
  GAME ${ZP2_WEAPON_SOURCES} ${CMAKE_SOURCE_DIR}/game/race/objects.cpp ${CMAKE_SOURCE_DIR}/game/race/buckets.cpp
  ${CMAKE_SOURCE_DIR}/game/race/route.cpp ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/core/logic.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp ${CMAKE_SOURCE_DIR}/game/sound/speech.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/positioned.cpp
  LIBS zp2_race_kit WRAP ${ZP2_RACE_KIT_WRAP})
