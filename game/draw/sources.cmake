# Game drawing: the frame, its bounded takes, the sprite batch and text.
list(APPEND ZP2_GAME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texrect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_bank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinned_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rider_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hud_primitives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hud_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hud_gauges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hud_panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_curves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_elements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smoke_wind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_wrapped.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_exhaust.cpp)
