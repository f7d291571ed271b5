# Game sound: the audio driver and music control on the synthetic ROM's audio.
set(_sound ${CMAKE_SOURCE_DIR}/game/sound)
set(_sound_game ${_sound}/audio_driver.cpp ${_sound}/music.cpp ${_sound}/effects.cpp ${_sound}/speech.cpp ${CMAKE_SOURCE_DIR}/game/core/heap.cpp
  ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp ${CMAKE_SOURCE_DIR}/game/core/rom_read.cpp)
set(_sound_seams func_800866E8 zp2_io_read32 func_8007E5D8 func_80082900 func_8008E518)
zp2_game_test(game_audio_driver_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_fixture.cpp GAME ${_sound_game}
  WRAP ${_sound_seams} func_8004D4A8 func_8007EA18 func_80086848 func_8007DAA4)
zp2_game_test(game_music_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_fixture.cpp GAME ${_sound_game}
  WRAP ${_sound_seams} func_8007EAA8 func_8007E5E8 func_8007EAE8)
zp2_game_test(game_audio_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_fixture.cpp GAME ${_sound_game} WRAP ${_sound_seams})
zp2_game_test(game_sound_effects_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_fixture.cpp GAME ${_sound_game}
  WRAP ${_sound_seams} func_80082418 func_800824B8 func_80082528 func_80082598 func_80082608 func_80082668
  func_80082698 func_800826F8 func_80082758)
# Positioned and engine sounds: views and racers written into game memory, the
# posts into the request ring watched.
set(_placed_game ${_sound}/positioned.cpp ${_sound}/engines.cpp ${_sound}/effects.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_placed_sound_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/positioned_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engines_test.cpp ${CMAKE_CURRENT_LIST_DIR}/placed_fixture.cpp GAME ${_placed_game}
  WRAP func_8005CCE0 func_8005CD90 func_8005CE14)
