# The game core on game threads, linked like the game.
# What game code reaching the race's records through their accessors links.
set(ZP2_RACE_ACCESSORS ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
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
  WRAP zp2_convert_dma zp2_convert_asset func_80063E2C func_80063E4C func_80063EF4 func_80063F18)
# The same loaders with the port's own conversion rules.
zp2_fixed_test(game_core_resources_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_e2e_test.cpp)
zp2_game_test(game_maths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/maths_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/maths.cpp WRAP zp2_mtx_tag zp2_mtx_tag_src)
zp2_game_test(game_screen_fill_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_fill_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/screen_fill.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
zp2_game_test(game_racers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/racers_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/racer_place.cpp ${CMAKE_SOURCE_DIR}/game/core/results_order.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
# The screen list, menu input and fades, with test screens and the real fill.
zp2_game_test(game_screen_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_list_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fades_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_input_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/screen_list.cpp ${CMAKE_SOURCE_DIR}/game/core/fades.cpp
  ${CMAKE_SOURCE_DIR}/game/core/menu_input.cpp ${CMAKE_SOURCE_DIR}/game/core/screen_fill.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The game's threads and scheduler, driven message by message; the neighbours
# are recording fakes, the retrace timer never starts.
zp2_game_test(game_threads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scheduler_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/threads_rig.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/threads.cpp ${CMAKE_SOURCE_DIR}/game/core/scheduler.cpp
       ${CMAKE_SOURCE_DIR}/game/core/video.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
  WRAP func_80086DD8 func_80088048 func_80087EAC func_8004D358 func_80087DE8 func_800876D8 func_80087318
       func_80087388 func_80087A88 func_80087548 func_80086D28 func_80086A44 func_8004D8C0 func_8004DC24)
zp2_game_test(game_video_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/video.cpp)
# Resource packs and data modules; the transfer and the converters turn only
# the tests' fixtures.
zp2_fixed_test(game_core_packs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pack_converters.cpp
  WRAP func_8008E518 zp2_convert_dma zp2_convert_pack zp2_convert_resource zp2_cheat_pool_reset)
zp2_fixed_test(game_core_modules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/modules_test.cpp
  WRAP func_8008E518 zp2_convert_module zp2_heap_alloc)
# Packs with the port's own conversion rules, and the run from the front end
# into a race and back.
zp2_fixed_test(game_core_packs_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packs_e2e_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pack_converters.cpp
  WRAP zp2_convert_pack zp2_convert_resource)
# The game-logic thread with a reply queue of the test's own; its neighbours
# are recording fakes.
zp2_game_test(game_logic_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/logic.cpp ${ZP2_RACE_ACCESSORS})
# Race initialisation on a game thread; every loader and service it calls is
# a recording fake handing out test blocks.
zp2_game_test(game_race_init_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_init_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/race_init.cpp
  WRAP zp2_log_race zp2_big_buffer)
# The transition thread driven by messages from the test; the screen list and
# the fades real, the neighbours recording fakes.
zp2_game_test(game_transition_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transition_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/transition.cpp ${CMAKE_SOURCE_DIR}/game/core/screen_list.cpp
       ${CMAKE_SOURCE_DIR}/game/core/fades.cpp ${CMAKE_SOURCE_DIR}/game/core/menu_input.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80062F4C func_80062878 func_80062A6C zp2_rumble_frame zp2_race_over)
# The race-start screen's ghost check through the real front-end entry, heap,
# resource handles and archive reads; the asset conversion turns the ghosts.
zp2_game_test(game_transition_ghost_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transition_ghost_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/transition.cpp ${CMAKE_SOURCE_DIR}/game/core/screen_list.cpp
       ${CMAKE_SOURCE_DIR}/game/core/fades.cpp ${CMAKE_SOURCE_DIR}/game/core/menu_input.cpp
       ${CMAKE_SOURCE_DIR}/game/core/resources.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_stream.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/lz_huffman.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_convert_asset)
# The boot screen's callbacks with the real resource archive; the neighbours
# are recording fakes, the overlay loads only noted.
zp2_game_test(game_boot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/boot_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/core/boot.cpp ${CMAKE_SOURCE_DIR}/game/core/resources.cpp
       ${CMAKE_SOURCE_DIR}/game/core/heap.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp
       ${CMAKE_SOURCE_DIR}/game/core/rom_stream.cpp ${CMAKE_SOURCE_DIR}/game/core/lz_huffman.cpp
       ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  WRAP func_8005B224 zp2_convert_asset)
# From the game's start to the front end in one process, and on through one
# demo race and back: the game core and the port real, the audio driver and
# music real, the frame's own framing, the later subsystems'
# services recording fakes; messages between game threads, screens opened and
# closed recorded.
set(ZP2_BOOT_E2E_CORE boot fades heap logic lz_huffman maths menu_input modules packs race_init racer_place
    resources results_order rom_read rom_stream runtime scheduler screen_fill screen_list text_format threads transition video)
list(TRANSFORM ZP2_BOOT_E2E_CORE PREPEND ${CMAKE_SOURCE_DIR}/game/core/)
list(TRANSFORM ZP2_BOOT_E2E_CORE APPEND .cpp)
zp2_game_test(game_boot_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/boot_e2e_test.cpp
  GAME ${ZP2_BOOT_E2E_CORE} ${ZP2_RACE_ACCESSORS} ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp
    ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/audio_driver.cpp ${CMAKE_SOURCE_DIR}/game/sound/music.cpp
  ${CMAKE_SOURCE_DIR}/game/track/track_motion.cpp
  WRAP func_8007CE48 func_8007CD08 func_800701C8 zp2_rumble_frame func_8005C0BC func_8005C88C func_8005C8B8 func_8005C8D4 func_8005C8EC
       func_80061FB4 func_800620CC func_801342B8 func_801343BC func_80134A44 func_80134C30)
# A pack, a copied-out model and a module through the loaders with the port's
# own rules and converters.
zp2_fixed_test(game_core_conversion_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/conversion_e2e_test.cpp)
