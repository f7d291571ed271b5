list(APPEND ZP2_PORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/swaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assets_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ghost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_bank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape_guess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinned.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_dls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pack_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heap_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_blk.cpp)
