// Reports of game functions the port gives no body yet.
#pragma once

#include <cstdint>

extern "C" {
void zp2_unimplemented(const char* name, uint32_t address);
// Called by the generated stand-in of a listed function: reports it on the
// first call only and answers 0.
uint64_t zp2_unimplemented_once(const char* name, uint32_t address, uint8_t* reported);
}
