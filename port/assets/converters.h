// The converters behind the asset hooks, for the rule table and each other.
#pragma once

#include <cstdint>

// A time-trial ghost record of length bytes, N64 form to host form.
void ConvertGhost(void* record, uint32_t length);
// The inverse, before a ghost is saved.
void ConvertGhostToN64(void* record, uint32_t length);

// The tree file (the text drawer's character set) of length bytes.
void ConvertTree80063CD8(void* file, uint32_t length);

// One instrument of a sound bank file with its sounds; addresses are host
// addresses in game memory.
void PatchInst(uint32_t instrument, uint32_t file, uint32_t sampleRom);
