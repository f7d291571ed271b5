# The front end's page framework, carousel, help bar, background scene, message
# box and model loaders on a game thread: the screen list, resources and ROM
# stream real, the drawing calls wrapped and recorded.
set(_fe ${CMAKE_SOURCE_DIR}/game/frontend)
set(_fe_core screen_list fades menu_input resources heap rom_stream rom_read runtime lz_huffman maths)
list(TRANSFORM _fe_core PREPEND ${CMAKE_SOURCE_DIR}/game/core/)
zp2_game_test(game_frontend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_bar_test.cpp ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mesh_loader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp ${CMAKE_CURRENT_LIST_DIR}/carousel_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ring_test.cpp
  GAME ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
       ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset func_8005CCE0 func_8005CD90 func_8005CE14 EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC)

# The main menu, mode, class, track, arena and layout pages and the race set-up
# of every mode: handlers called as the framework calls them, page requests
# and the race start recorded.
zp2_game_test(game_frontend_setup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
  GAME ${_fe}/menu_pages.cpp ${_fe}/track_pages.cpp ${_fe}/race_setup.cpp ${CMAKE_SOURCE_DIR}/game/pak/saved_defaults.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/sound/effects.cpp
       ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset func_8005CCE0 func_8005CD90 func_8005CE14 EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC
       func_800C9138 func_800C9704 func_800C92DC func_800C9388 func_80063B0C func_80063878)

# The entry states, the title page, its world loader on a real game thread and
# the title scene's sounds: the scene player, music, sounds and drawing are
# recording fakes.
zp2_game_test(game_frontend_title_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/title_test.cpp
  GAME ${_fe}/title.cpp ${_fe}/title_sounds.cpp ${_fe}/loader_thread.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset func_80062F4C func_8006216C func_80063B0C func_80063730 func_80063878
       func_8007BD08 func_8007C848)

# The bike selection page, its rating bars and strips and its model loader on
# a real game thread: models, riders, page changes and sounds are fakes.
zp2_game_test(game_frontend_bike_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bike_test.cpp
  GAME ${_fe}/bike_select.cpp ${_fe}/bike_preview.cpp ${_fe}/bike_loader.cpp ${_fe}/bike_models.cpp ${_fe}/loader_thread.cpp
       ${_fe}/carousel.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset func_80063B0C func_80066574)
# The save stream over streams that end against an inaccessible page, the
# ghost conversion watched and the volume calls recorded.
zp2_game_test(game_save_stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_stream_test.cpp
  GAME ${_fe}/save_stream.cpp ${CMAKE_SOURCE_DIR}/game/core/runtime.cpp
  WRAP zp2_save_ghost)

# Item lists over the kit's boxes on a game thread, the sounds and the text
# and image calls recorded.
zp2_game_test(game_item_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_list_test.cpp
  GAME ${_fe}/item_list.cpp)

# The progress password over the live record.
zp2_game_test(game_frontend_password_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/password_test.cpp
  GAME ${_fe}/progress_password.cpp)

# The on-screen keyboard, name entry and the controller layout page, alone
# and through the real front-end screen with scripted pads.
zp2_game_test(game_frontend_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_entry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_watch.cpp
  GAME ${_fe}/text_entry.cpp ${_fe}/name_entry.cpp ${_fe}/controls_page.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp
       ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC
       func_800C9138 func_800C92DC func_800C9388 func_800C5860 func_800DFEFC func_800D8100)

# The options page, the volume pages and the song choice, alone and through
# the real front-end screen with scripted pads: volumes, songs, sounds and the
# text entry are recording fakes.
zp2_game_test(game_frontend_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_watch.cpp
  GAME ${_fe}/options_page.cpp ${_fe}/volume_pages.cpp ${_fe}/menu_pages.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp
       ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${CMAKE_SOURCE_DIR}/game/draw/strings.cpp
       ${CMAKE_SOURCE_DIR}/game/core/text_format.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC
       func_800C9138 func_800C92DC func_800C9388 func_800C5860)

# The password entry's answer and the language page with its waving flag,
# over the kit's archive: resources and the bounded emit real.
zp2_game_test(game_frontend_language_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_test.cpp
  GAME ${_fe}/language_page.cpp ${_fe}/progress_password.cpp ${_fe}/waving_sheet.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset)

# The language page through the real front-end screen with scripted pads.
zp2_game_test(game_frontend_language_frames_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_frames_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
  GAME ${_fe}/language_page.cpp ${_fe}/waving_sheet.cpp ${_fe}/progress_password.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp
       ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC)

# The waving sheet on records in memory, its pictures from the kit's archive.
zp2_game_test(game_frontend_sheet_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheet_test.cpp
  GAME ${_fe}/waving_sheet.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset)

# Saving after a race: the machine stepped as the results pages step it, the
# pak requests, pages and screens recorded fakes.
zp2_game_test(game_save_after_race_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_after_race_test.cpp
  GAME ${_fe}/save_after_race.cpp)

# The results' row orders on rows and profiles the test lays out.
zp2_game_test(game_results_order_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_order_test.cpp
  GAME ${_fe}/results_records.cpp ${CMAKE_SOURCE_DIR}/game/draw/strings.cpp)

# The results by game mode from a finish table the test writes; resources,
# texts, pages, the name entry and the music recorded fakes.
zp2_game_test(game_results_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_test.cpp
  GAME ${_fe}/results.cpp ${_fe}/results_records.cpp ${CMAKE_SOURCE_DIR}/game/core/text_format.cpp
       ${CMAKE_SOURCE_DIR}/game/draw/strings.cpp)

# The knockout bracket over plain profile arrays, and the tournament's pages
# with the real text entry: sounds, page requests and the race flow recorded.
zp2_game_test(game_frontend_tournament_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bracket_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tournament_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/page_watch.cpp
  GAME ${_fe}/bracket.cpp ${_fe}/tournament_pages.cpp ${_fe}/text_entry.cpp ${_fe}/menu_pages.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp
       ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC
       func_800C9138 func_800C92DC func_800C9388 func_800C5860 func_800D8100 func_800D835C)

# The results pages over rows the test lays out, the save machine real: its
# pak requests, the race flow, music and the drawing calls recorded.
zp2_game_test(game_frontend_results_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_pages_test.cpp
  GAME ${_fe}/results_pages.cpp ${_fe}/save_after_race.cpp ${_fe}/menu_pages.cpp ${_fe}/page_requests.cpp
       ${_fe}/carousel.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset func_800C9138 func_800C92DC func_800C9388)

# From a single race's results through the save to the main menu on the real
# front-end screen with scripted pads; the pak thread and race flow are fakes.
zp2_game_test(game_frontend_results_flow_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_flow_test.cpp ${CMAKE_CURRENT_LIST_DIR}/draw_watch.cpp
  GAME ${_fe}/results_pages.cpp ${_fe}/save_after_race.cpp ${_fe}/menu_pages.cpp ${_fe}/text_entry.cpp
       ${_fe}/name_entry.cpp
       ${_fe}/help_bar.cpp ${_fe}/background_scene.cpp ${_fe}/message_box.cpp ${_fe}/mesh_loader.cpp
       ${_fe}/packed_mesh.cpp ${_fe}/page_requests.cpp ${_fe}/page_life.cpp ${_fe}/front_screen.cpp
       ${_fe}/carousel.cpp ${_fe}/heading.cpp ${_fe}/backdrop.cpp ${_fe}/ring_build.cpp ${_fe}/ring_draw.cpp
       ${_fe}/front_draw.cpp ${CMAKE_SOURCE_DIR}/game/draw/emit.cpp ${_fe_core}
  WRAP zp2_convert_dma zp2_convert_asset EmitCommand EmitMatrixSlots
       func_80061894 func_80063E4C func_80063ED0 func_80065224 func_80065274 func_80065370 func_80065560
       func_80066574 func_80060960 func_8006114C func_80073368 func_800733A8 func_80074E6C
       func_800639FC func_8009DC54 func_8009E098 func_8009E318 func_8009E3E4 func_8009EDA8 func_8009EEFC)
