find_package(SDL2 REQUIRED)
list(APPEND ZP2_PORTKIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/kb_scancode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapping_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/default_mappings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapping_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller_stick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_deck.cpp)
list(APPEND ZP2_PORTKIT_LIBS SDL2::SDL2)
