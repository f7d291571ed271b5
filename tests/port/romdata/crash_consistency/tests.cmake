zp2_plain_test(rom_install_crash_consistency_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_install_kill_test.cpp ${CMAKE_SOURCE_DIR}/port/romdata/rom_intake.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
  LIBS PkgConfig::ZP2_LIBZIP)
