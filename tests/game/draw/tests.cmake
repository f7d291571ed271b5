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
# Text: the strings alone; the bank, the font and the glyphs over the game's
# own resource loaders and the port's conversion rules.
zp2_game_test(game_strings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/strings.cpp)
set(ZP2_TEXT_GAME text_bank strings font glyphs texrect sprite_batch frame emit)
list(TRANSFORM ZP2_TEXT_GAME PREPEND ${CMAKE_SOURCE_DIR}/game/draw/)
list(TRANSFORM ZP2_TEXT_GAME APPEND .cpp)
foreach(f resources heap rom_read rom_stream lz_huffman runtime)
  list(APPEND ZP2_TEXT_GAME ${CMAKE_SOURCE_DIR}/game/core/${f}.cpp)
endforeach()
foreach(t text_bank glyphs)
  zp2_game_test(game_${t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}_test.cpp GAME ${ZP2_TEXT_GAME})
endforeach()
zp2_game_test(game_font_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp GAME ${ZP2_TEXT_GAME}
  WRAP zp2_convert_dma)
zp2_game_test(game_text_layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_layout_test.cpp
  GAME ${ZP2_TEXT_GAME} ${CMAKE_SOURCE_DIR}/game/draw/text_layout.cpp
  WRAP func_80065008 func_8006421C func_8006541C)
# Skinned models over the game's own ROM readers and unpackers; the sine
# without a ROM image, the packed headers turned as the transfer rules would.
set(ZP2_SKIN_GAME skinned_models skinning frame emit)
list(TRANSFORM ZP2_SKIN_GAME PREPEND ${CMAKE_SOURCE_DIR}/game/draw/)
list(TRANSFORM ZP2_SKIN_GAME APPEND .cpp)
foreach(f heap rom_read rom_stream lz_huffman runtime)
  list(APPEND ZP2_SKIN_GAME ${CMAKE_SOURCE_DIR}/game/core/${f}.cpp)
endforeach()
zp2_game_test(game_skinned_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/skinned_test.cpp GAME ${ZP2_SKIN_GAME}
  WRAP zp2_convert_dma func_8007B768 func_80079F28)
zp2_game_test(game_rider_states_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rider_states_test.cpp
  GAME ${ZP2_SKIN_GAME} ${CMAKE_SOURCE_DIR}/game/draw/rider_states.cpp ${CMAKE_SOURCE_DIR}/game/race/accessors.cpp
  ${CMAKE_SOURCE_DIR}/game/track/section_count.cpp ${CMAKE_SOURCE_DIR}/game/track/track_limits.cpp)
# Images and the HUD's primitives over the sprite batch and the bounded takes.
set(ZP2_IMAGE_GAME images texrect sprite_batch frame emit)
list(TRANSFORM ZP2_IMAGE_GAME PREPEND ${CMAKE_SOURCE_DIR}/game/draw/)
list(TRANSFORM ZP2_IMAGE_GAME APPEND .cpp)
zp2_game_test(game_images_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/images_test.cpp GAME ${ZP2_IMAGE_GAME})
zp2_game_test(game_hud_primitives_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_primitives_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_primitives.cpp ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_hud_layout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_layout_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_layout.cpp ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
zp2_game_test(game_hud_gauges_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_gauges_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_gauges.cpp ${CMAKE_SOURCE_DIR}/game/draw/hud_primitives.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_hud_panels_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_panels_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_panels.cpp ${CMAKE_SOURCE_DIR}/game/draw/hud_primitives.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP func_801042FC func_801043B4 func_801044E8 func_801045E4 func_801047F0 func_8010438C func_801029D4
  func_80102E40 func_801035D4)
zp2_game_test(game_hud_indicators_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_indicators_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_gauges.cpp ${CMAKE_SOURCE_DIR}/game/draw/hud_primitives.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP func_801029D4 func_80103D14 func_80103ED8 func_801040DC)
# The race frame render over recording fakes of the views, HUD and passes.
zp2_game_test(game_frame_render_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_render_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/frame_render.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP zp2_hud_hidden)
zp2_game_test(game_hud_overlays_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_overlays_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/hud_overlays.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP zp2_wrong_way_hidden func_80066574)
zp2_game_test(game_race_messages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_messages_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/race_messages.cpp ${CMAKE_SOURCE_DIR}/game/draw/strings.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80066574)
# A race view's set-up, contents and vehicles over fakes of the sky, the
# track-piece transform, the other subsystems' draws and the skinned model.
zp2_game_test(game_view_setup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_setup_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/view_setup.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP zp2_look_bits zp2_mtx_tag func_8007B118)
zp2_game_test(game_view_contents_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_contents_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/view_contents.cpp ${CMAKE_SOURCE_DIR}/game/draw/view_setup.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  WRAP zp2_no_lod func_80066574)
zp2_game_test(game_vehicles_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vehicles_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/vehicles.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
# The scene player and its elements; the element entry points and the draw
# pass watched for the player.
set(ZP2_SCENE_GAME scene_player scene_curves scene_elements)
list(TRANSFORM ZP2_SCENE_GAME PREPEND ${CMAKE_SOURCE_DIR}/game/draw/)
list(TRANSFORM ZP2_SCENE_GAME APPEND .cpp)
list(APPEND ZP2_SCENE_GAME ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp)
zp2_game_test(game_scene_player_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_player_test.cpp GAME ${ZP2_SCENE_GAME}
  WRAP func_800A0F84 func_800A11EC func_800A1028 func_800A6064)
zp2_game_test(game_scene_elements_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_elements_test.cpp
  GAME ${ZP2_SCENE_GAME} WRAP func_8005CCE0 func_8005CD90 func_8005CE14)
zp2_game_test(game_scene_assets_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_assets_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/scene_assets.cpp)
# Flames, smoke and wind over fake object and heap blocks; the random
# generator scripted and the draws' float matrices watched.
zp2_game_test(game_flames_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/flames_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/flames.cpp ${CMAKE_SOURCE_DIR}/game/draw/smoke_wind.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940 func_80056C2C)
zp2_game_test(game_scene_wrapped_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_wrapped_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/scene_wrapped.cpp ${CMAKE_SOURCE_DIR}/game/draw/scene_exhaust.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp)
# The scene draw pass and the dressing over recording fakes of the sky, the
# rider, the exhaust, the wrapped objects and the text and image drawers.
zp2_game_test(game_scene_pass_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_pass_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/scripted_random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_dressing_test.cpp
  GAME ${CMAKE_SOURCE_DIR}/game/draw/scene_pass.cpp ${CMAKE_SOURCE_DIR}/game/draw/scene_dressing.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/sprite_batch.cpp ${CMAKE_SOURCE_DIR}/game/core/maths.cpp
  ${CMAKE_SOURCE_DIR}/game/draw/frame.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp
  WRAP func_80058940 func_8007B4B4 func_800608C8 func_80060DD8 func_80060960 func_8006114C)
# A title scene played end to end: the player, the pass, the dressing, the
# exhaust and the flames, each frame's list run through the interpreter.
set(ZP2_TITLE_SCENE_GAME scene_player scene_curves scene_elements scene_pass scene_dressing scene_exhaust
  scene_wrapped flames smoke_wind images text_layout)
list(TRANSFORM ZP2_TITLE_SCENE_GAME PREPEND ${CMAKE_SOURCE_DIR}/game/draw/)
list(TRANSFORM ZP2_TITLE_SCENE_GAME APPEND .cpp)
list(APPEND ZP2_TITLE_SCENE_GAME ${ZP2_TEXT_GAME} ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
  ${CMAKE_SOURCE_DIR}/game/core/maths.cpp)
zp2_game_test(game_scene_title_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_title_test.cpp GAME ${ZP2_TITLE_SCENE_GAME}
  WRAP func_80065008 func_8006421C)
# A race frame on the whole game, each split's list through the interpreter.
zp2_fixed_test(game_race_frame_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_frame_e2e_test.cpp
  WRAP func_80086A44 func_80086BD4)
