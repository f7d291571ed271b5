# Game drawing.
zp2_game_test(game_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80086A44 func_80086BD4)
zp2_game_test(game_emit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/emit_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
zp2_game_test(game_sprite_batch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_batch_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
zp2_game_test(game_dl_trace_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dl_trace_test.cpp)
