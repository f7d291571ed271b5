# Weapons, shots and effects: the impact and its racer object, screen tints,
# the effect pool and explosions, the weapon holder, its shared code frame,
# the weapon fade, the shot pool and its draw, smoke trails, missiles, the
# Leader Missile and the missile launchers, the main gun, the fire button's
# item use and the protective weapons; the Mortar and Rear Maxibolt with the
# Mortar's shells; the mines and their layers; the warp reset and the Quill
# Warp; the Flame Exhaust on the bike and the item effects (Phosphor Flare,
# Flame Exhaust, Static Pulse, Magnetic Mine) with the weapons that launch them;
# the beam weapons and the Head Lamp; every racer's drop shadow, contact sparks
# and light trails.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effect_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explosions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/impact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_use.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_gun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protective.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/holder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/holder_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/weapon_fade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shot_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smoke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/missiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/leader_missile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/missile_launchers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flame_holder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phosphor_flare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flame_exhaust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_pulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mortar_launchers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mortar_shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proximity_mine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/laser_mine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mine_layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warp_reset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quill_holder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quill_portals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/magnetic_mine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_launchers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beam_weapons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/head_lamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contact_sparks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/light_trails.cpp)
