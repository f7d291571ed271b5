find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
set(_input ${CMAKE_SOURCE_DIR}/port/input)
set(_controls ${CMAKE_SOURCE_DIR}/portkit/controls)
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)

zp2_plain_test(port_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/placement_test.cpp ${CMAKE_CURRENT_LIST_DIR}/presses_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pad_db_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rumble_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_deck_test.cpp ${CMAKE_CURRENT_LIST_DIR}/testmode_fake.cpp
    ${_input}/pad_db.cpp ${_input}/placement.cpp ${_input}/presses.cpp ${_input}/input.cpp
    ${_input}/rumble.cpp ${_input}/rumble_host.cpp
    ${CMAKE_SOURCE_DIR}/port/log/log.cpp
    ${_controls}/kb_scancode.cpp ${_controls}/mapping_id.cpp ${_controls}/controller_mapping.cpp
    ${_controls}/default_mappings.cpp ${_controls}/mapping_factory.cpp ${_controls}/controller_stick.cpp
    ${_controls}/controller_button.cpp ${_controls}/controls_config.cpp ${_controls}/device_manager.cpp
    ${_controls}/controller.cpp ${_controls}/control_deck.cpp
    ${_core}/context.cpp ${_core}/config.cpp ${_core}/console_variable.cpp ${_core}/atomic_file.cpp
    ${_core}/globals.cpp
  LIBS SDL2::SDL2 nlohmann_json::nlohmann_json spdlog::spdlog
  ENV SDL_VIDEODRIVER=dummy)

# The step reads the game's rumble counters: fixed layout.
zp2_fixed_test(port_rumble_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rumble_frame_test.cpp
  WRAP zp2_rumble
  ENV SDL_VIDEODRIVER=dummy)

# The save checksum.
zp2_plain_test(port_save_checksum_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_checksum_test.cpp
  ${_input}/save_checksum.cpp)

# The controller pak image file and the Saves page's side, each case in a
# child in its own working folder; the game's side faked.
set(_pak_store ${_input}/pak_store.cpp ${_input}/pak_menu.cpp ${_input}/save_checksum.cpp
  ${CMAKE_SOURCE_DIR}/port/log/log.cpp ${CMAKE_SOURCE_DIR}/port/ultra/retrace.cpp ${_core}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pak_game_fake.cpp)
zp2_plain_test(port_pak_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pak_menu_test.cpp ${_pak_store}
)
zp2_plain_test(port_pak_kill_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_kill_test.cpp ${_pak_store})
# The game's pak calls on game memory.
zp2_fixed_test(port_pak_calls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pak_calls_test.cpp)
