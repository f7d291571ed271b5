// A spinner built as game code, so a stop inside it lands in the game code
// section.
#include <cstdint>

extern "C" void zp2_fixture_game_spin(volatile uint32_t* flag) {
    while (*flag == 0) {
    }
}
