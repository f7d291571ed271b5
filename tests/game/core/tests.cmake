# The game core on game threads, linked like the game.
zp2_fixed_test(game_core_kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp WRAP func_8008E518 zp2_heap_alloc)
zp2_fixed_test(game_core_heap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/heap_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rom_read_test.cpp
  WRAP func_8008E518 zp2_heap_alloc)
zp2_fixed_test(game_core_runtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_test.cpp)
zp2_game_test(game_test_kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_kit_test.cpp
  GAME ${CMAKE_CURRENT_LIST_DIR}/kit_game_code.cpp)
zp2_game_test(game_maths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/maths_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_screen_fill_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_fill_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/screen_fill.cpp)
zp2_game_test(game_racers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/racers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/results_order.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
