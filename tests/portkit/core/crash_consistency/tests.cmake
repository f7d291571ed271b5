set(_core ${CMAKE_SOURCE_DIR}/portkit/core)
zp2_plain_test(config_crash_consistency_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_kill_test.cpp
    ${_core}/config.cpp ${_core}/atomic_file.cpp ${_core}/context.cpp
  LIBS nlohmann_json::nlohmann_json spdlog::spdlog)
