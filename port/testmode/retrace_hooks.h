// What the retrace timer tells the test harness, and asks of it.
#pragma once

#include <cstdint>

extern "C" {
// Each retrace of a test run, and whether it was forced.
void zp2_test_retrace(uint32_t number, int forced);
// The fingerprint of the game's memory now.
uint64_t zp2_test_ram_hash();
}
