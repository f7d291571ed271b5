find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
set(_controls ${CMAKE_SOURCE_DIR}/portkit/controls)
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)

# One binary for both files: the deck's sources are compiled once.
zp2_plain_test(portkit_controls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapping_test.cpp ${CMAKE_CURRENT_LIST_DIR}/deck_test.cpp
    ${_controls}/kb_scancode.cpp ${_controls}/mapping_id.cpp ${_controls}/controller_mapping.cpp
    ${_controls}/default_mappings.cpp ${_controls}/mapping_factory.cpp ${_controls}/controller_stick.cpp
    ${_controls}/controller_button.cpp ${_controls}/controls_config.cpp ${_controls}/device_manager.cpp
    ${_controls}/controller.cpp ${_controls}/control_deck.cpp
    ${_core}/context.cpp ${_core}/config.cpp ${_core}/console_variable.cpp ${_core}/atomic_file.cpp
  LIBS SDL2::SDL2 nlohmann_json::nlohmann_json spdlog::spdlog
  ENV SDL_VIDEODRIVER=dummy)
