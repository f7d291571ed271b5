// The controller pak as the options window's Saves page sees it: the notes,
// their delete, and the whole image out to a file and back in. Each call
// takes the pak's lock; the game's pak thread sees a change at its next call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/ultra/retrace.h"  // Zp2PakPath

struct Zp2PakEntry {
    int32_t slot = 0;   // 0 to 15
    std::string name;   // decoded, with ".ext" when the note has one
    int32_t pages = 0;  // 256-byte pages
};

// One pak character code for display; 0 for the end of a name.
char PakName(uint8_t code);
// The used notes in slot order; freePages gets what is left of the 123.
std::vector<Zp2PakEntry> Zp2PakList(int* freePages = nullptr);
// True when a used slot was deleted and the pak file written.
bool Zp2PakDelete(int slot);
bool Zp2PakExport(const std::string& path, std::string* error = nullptr);
// Replaces every note by those of the image in the file (a DexDrive file too).
bool Zp2PakImport(const std::string& path, std::string* error = nullptr);
