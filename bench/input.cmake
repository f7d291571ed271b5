# One retrace's input work: a controller read with four virtual pads and the
# keyboard, and one rumble step.
find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
set(_controls ${CMAKE_SOURCE_DIR}/portkit/controls)
set(_core ${CMAKE_SOURCE_DIR}/portkit/core)
set(_input ${CMAKE_SOURCE_DIR}/port/input)
add_executable(bench_input ${CMAKE_CURRENT_LIST_DIR}/input_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/port/input/testmode_fake.cpp
  ${_input}/pad_db.cpp ${_input}/placement.cpp ${_input}/presses.cpp ${_input}/input.cpp
  ${_input}/rumble.cpp ${_input}/rumble_host.cpp ${CMAKE_SOURCE_DIR}/port/log/log.cpp
  ${_controls}/kb_scancode.cpp ${_controls}/mapping_id.cpp ${_controls}/controller_mapping.cpp
  ${_controls}/default_mappings.cpp ${_controls}/mapping_factory.cpp ${_controls}/controller_stick.cpp
  ${_controls}/controller_button.cpp ${_controls}/controls_config.cpp ${_controls}/device_manager.cpp
  ${_controls}/controller.cpp ${_controls}/control_deck.cpp
  ${_core}/context.cpp ${_core}/config.cpp ${_core}/console_variable.cpp ${_core}/atomic_file.cpp
  ${_core}/globals.cpp)
target_include_directories(bench_input PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_input PRIVATE benchmark::benchmark SDL2::SDL2 nlohmann_json::nlohmann_json spdlog::spdlog)
