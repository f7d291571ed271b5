zp2_plain_test(settings_hooks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_hooks_test.cpp ${CMAKE_SOURCE_DIR}/port/menu/settings_rules.cpp)
