# The game's test cartridge image, its writer, and the real program on it.
add_executable(zp2_game_rom ${CMAKE_SOURCE_DIR}/tests/support/write_game_rom.cpp)
target_compile_options(zp2_game_rom PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
target_link_options(zp2_game_rom PRIVATE -fsanitize=address,undefined -pie)
target_link_libraries(zp2_game_rom PRIVATE zp2_test_support)
zp2_plain_test(game_rom_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_rom_test.cpp)
target_compile_definitions(game_rom_test PRIVATE ZP2_BRACKENMOOR="$<TARGET_FILE:brackenmoor>"
                                                 ZP2_GAME_ROM_TOOL="$<TARGET_FILE:zp2_game_rom>")
add_dependencies(game_rom_test brackenmoor zp2_game_rom)
