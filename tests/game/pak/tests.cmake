# The pak thread with the screen list, scripted pages and fake handlers.
set(_pak_game ${CMAKE_SOURCE_DIR}/game/pak/pak_thread.cpp ${CMAKE_SOURCE_DIR}/game/pak/pak_tools.cpp
  ${CMAKE_SOURCE_DIR}/game/core/screen_list.cpp ${CMAKE_SOURCE_DIR}/game/core/fades.cpp
  ${CMAKE_SOURCE_DIR}/game/core/menu_input.cpp ${CMAKE_SOURCE_DIR}/game/core/screen_fill.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
zp2_game_test(game_pak_thread_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_thread_test.cpp
  GAME ${_pak_game} WRAP func_8007CF98 zp2_rumble_on)
# The pak tools and the saved record's defaults.
zp2_game_test(game_pak_data_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_tools_test.cpp ${CMAKE_CURRENT_LIST_DIR}/saved_defaults_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/pak/pak_tools.cpp ${CMAKE_SOURCE_DIR}/game/pak/saved_defaults.cpp)
# The request handlers over the real pak, the pak calls watched.
zp2_fixed_test(game_pak_handlers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/handlers_test.cpp
  WRAP func_8008B858 func_8008B248 func_800884E8 func_8008A288 func_8008A994 func_8008AD98 func_8008B088
  func_8008B5B8 func_8008B708 func_8008CCE8 func_8008CA00 func_8008C898 func_8008C528
  func_80063730 func_800639B0 func_80063878 func_80087C4C)
# Rumble requests and the rumble-pak service, the motor calls watched.
zp2_fixed_test(game_pak_rumble_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rumble_service_test.cpp
  WRAP func_8007CF98 func_8008CA00 func_8008C898 func_8008CCE8 func_80087C4C)
# The front end's pak message and note screens over the real pak thread and
# pak, the sounds and texts watched, the drawing underneath left out.
zp2_fixed_test(game_pak_screens_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_screens_test.cpp
  WRAP func_8005CCE0 func_80061894 func_80066574 func_80065224 func_80065370 func_80065274 func_80060960
  func_8006114C func_80073368 func_800733A8 func_800733EC func_80074E6C EmitCommand)
