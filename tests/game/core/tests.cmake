# The game core on game threads, linked like the game.
zp2_fixed_test(game_core_kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp WRAP func_8008E518 zp2_heap_alloc)
zp2_fixed_test(game_core_heap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/heap_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rom_read_test.cpp
  WRAP func_8008E518 zp2_heap_alloc)
zp2_fixed_test(game_core_runtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_test.cpp)
zp2_game_test(game_test_kit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_kit_test.cpp
  GAME ${CMAKE_CURRENT_LIST_DIR}/kit_game_code.cpp)
zp2_fixed_test(game_core_rom_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_stream_test.cpp ${CMAKE_CURRENT_LIST_DIR}/lz_huffman_test.cpp
  WRAP func_8008E518)
# Its own binary: the comparison switch is read once per process.
zp2_fixed_test(game_core_lz_huffman_game_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lz_huffman_game_test.cpp
  ENV ZP2_GAME_LZHUF=1)
# Resource handles, the archive and the tree file; the transfer converts only
# the tests' fixtures.
zp2_fixed_test(game_core_resources_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  WRAP zp2_convert_dma zp2_convert_asset)
# The same loaders with the port's own conversion rules.
zp2_fixed_test(game_core_resources_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_e2e_test.cpp)
zp2_game_test(game_maths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/maths_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/maths.cpp WRAP zp2_mtx_tag zp2_mtx_tag_src)
zp2_game_test(game_screen_fill_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_fill_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/screen_fill.cpp)
zp2_game_test(game_racers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/racers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/results_order.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
