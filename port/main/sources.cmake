list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_loop.cpp)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/previous_run.cpp ${CMAKE_CURRENT_LIST_DIR}/start_settings.cpp)
list(APPEND ZP2_PORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp ${CMAKE_CURRENT_LIST_DIR}/frame_host.cpp ${CMAKE_CURRENT_LIST_DIR}/rom_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_log.cpp)
find_package(SDL2 REQUIRED)
find_package(nlohmann_json REQUIRED)
list(APPEND ZP2_PORT_LIBS SDL2::SDL2 nlohmann_json::nlohmann_json)
