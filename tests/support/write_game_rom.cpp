// Writes the game's test cartridge image to a file, to start the program on
// it by hand:   zp2_game_rom <path> [seed]   then   brackenmoor --rom <path>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/game_rom.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <path> [seed]\n", argv[0]);
        return 2;
    }
    unsigned long seed = 1;
    if (argc == 3) {
        char* end = nullptr;
        seed = std::strtoul(argv[2], &end, 0);
        if (end == argv[2] || *end != '\0' || seed > 0xFFFFFFFFul) {
            std::fprintf(stderr, "%s: the seed must be a number below 2^32, not \"%s\"\n", argv[0], argv[2]);
            return 2;
        }
    }
    std::printf("%s\n", zp2test::WriteGameRom(argv[1], uint32_t(seed)).c_str());
    return 0;
}
