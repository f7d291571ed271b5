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

// Archive assets and copied-out pack resources come without a type. A path
// set (archive asset 4) of length bytes.
void ConvertPaths(void* file, uint32_t length);
// Recognises the file's shape and converts it; an unknown one is reported
// once per number. name ("asset" or "pack resource") and number only label
// the log lines and dump files.
void ConvertUnknown(const char* name, uint32_t number, void* file, uint32_t length);
// A model (big-endian): the number of display-list offsets it starts with,
// or 0 when the file is no model. Packs leave models for their copy-out.
uint32_t ModelOffsets(const uint8_t* file, uint32_t length);
// A BMC animation starts with the letters BMC and 0x80.
inline constexpr uint8_t kZp2BmcMagic[4] = {0x42, 0x4D, 0x43, 0x80};
// One BMC animation of length bytes.
void ConvertBmc(void* animation, uint32_t length);
// An image bank of `entries` 24-byte entries, already found to fit its file.
void ConvertSpriteSheet(void* bank, uint32_t entries);
