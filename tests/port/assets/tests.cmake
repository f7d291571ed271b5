set(_as ${CMAKE_SOURCE_DIR}/port/assets)
zp2_plain_test(assets_convert_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/swaps_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ghost_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tree_file_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rule_table_test.cpp
    ${_as}/swaps.cpp ${_as}/ghost.cpp ${_as}/tree_file.cpp ${_as}/rule_table.cpp
    ${CMAKE_SOURCE_DIR}/port/log/log.cpp)
# Sound banks and the rules inside the cartridge transfer work on game memory.
zp2_fixed_test(assets_sound_bank_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bank_test.cpp WRAP zp2_pcsfx_bank)
zp2_fixed_test(assets_transfer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_test.cpp)
# The display-list finder on buffers, with the ROM-data layer's answers for a
# process without game memory.
zp2_plain_test(assets_display_lists_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_lists_test.cpp ${_as}/display_lists.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
# The static scan and its place in the fill, on game memory.
zp2_fixed_test(assets_static_dls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/static_dls_test.cpp)
# Track blocks and their records, in game memory.
zp2_fixed_test(assets_track_block_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_block_test.cpp)
zp2_fixed_test(assets_track_log_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_log_test.cpp)
# The same converter over buffers of exactly the file's length, under ASan.
zp2_plain_test(assets_track_block_plain_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_block_plain_test.cpp ${_as}/track_blk.cpp ${_as}/heap_tags.cpp
    ${_as}/swaps.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/track_fakes.cpp)
# Archive assets, the shape guesser, animations and skinned models on buffers
# of exactly the file's length, with the real auto-typing.
set(_asset_files ${_as}/asset_files.cpp ${_as}/shape_guess.cpp ${_as}/animations.cpp ${_as}/skinned.cpp
  ${_as}/ghost.cpp ${_as}/swaps.cpp ${_as}/display_lists.cpp ${CMAKE_SOURCE_DIR}/port/romdata/autotype.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/tests/support/no_game_memory.cpp)
zp2_plain_test(assets_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/asset_files_test.cpp ${CMAKE_CURRENT_LIST_DIR}/shape_guess_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/animations_test.cpp ${CMAKE_CURRENT_LIST_DIR}/skinned_test.cpp ${_asset_files})
# The dump switches are read once per process: their own binary.
zp2_plain_test(assets_dumps_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/asset_dumps_test.cpp ${_asset_files})
zp2_fixed_test(assets_archive_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_assets_test.cpp)
# Packs, copied-out resources and modules on buffers of exactly their size.
zp2_plain_test(assets_packs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_convert_test.cpp ${CMAKE_CURRENT_LIST_DIR}/module_convert_test.cpp
    ${_as}/pack_convert.cpp ${_as}/module_convert.cpp ${_asset_files})
# The object list switch is read once per process: its own binary.
zp2_plain_test(assets_object_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/object_list_test.cpp ${_as}/pack_convert.cpp ${_asset_files})
