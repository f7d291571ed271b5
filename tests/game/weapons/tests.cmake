# The weapon holder: hand-over, take-up, the shared helpers, fade and views.
zp2_game_test(game_weapons_holder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/holder_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/weapons/holder.cpp ${CMAKE_SOURCE_DIR}/game/weapons/holder_frame.cpp
  ${CMAKE_SOURCE_DIR}/game/weapons/weapon_fade.cpp ${CMAKE_SOURCE_DIR}/game/race/objects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_801126FC func_80112FE8)
