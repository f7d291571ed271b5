zp2_plain_test(rom_intake_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_intake_test.cpp ${CMAKE_SOURCE_DIR}/port/romdata/rom_intake.cpp
          ${CMAKE_SOURCE_DIR}/portkit/core/atomic_file.cpp
  LIBS PkgConfig::ZP2_LIBZIP)
zp2_fixed_test(rom_load_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_load_test.cpp)
