// The one cartridge image the whole game runs on in the process tests: the
// boot's ROM with everything a short game reads, from the test builders.
//
// What it holds, and what each part is for:
//   code regions   compressible filler from the seed, with the words the boot,
//                  the audio start and the front end read written in
//                  (ShapeForTheFrontEnd), and the controller pak screen's
//                  callbacks, which the pak thread opens at start;
//   audio          a music and an effect bank, one looping song, the reverb
//                  and pan tables: the music the front end starts;
//   archive        the boot's 208 files (the time-trial ghosts among them),
//                  the front end's text bank, its two help-bar picture sets
//                  and its scene script;
//   tree file      the test font: the glyphs the front end's texts draw with;
//   race packs     the common pack, the demo track's pack and the race data
//                  module with empty pickup lists: what a race loads;
//   track          one block file for the demo track, a flat square of road
//                  with its collision triangles;
//   game tables    the heap's words, the view table, the default best-time
//                  names, the boot screen's format strings and the bike and
//                  vehicle module rows empty, so that no filler is taken for
//                  an address;
//   riders         the rider animation table (one riding clip) and two
//                  skinned bike-and-rider models, in model rows 0 and 1.
// Not yet here: the track's sections, lights and pickups and the bikes'
// vehicle modules, which have no ROM-form builders yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/synthetic_rom.h"

namespace zp2test {

// The demo track, whose pack and block file the image holds.
constexpr int32_t kGameRomTrack = 3;
constexpr uint32_t kGameRomTrackFile = 0x00B80000;
constexpr uint32_t kGameRomRiders = 0x00B90000;
constexpr uint32_t kGameRomBikes[2] = {0x00B91000, 0x00B92000};
// The race data module's root record's first word.
constexpr uint32_t kGameRomRaceData = 0x52414345;
// The text bank's strings (ids 0 on): a few game words, then numbered texts.
constexpr size_t kGameRomTextCount = 256;
const std::vector<std::u16string>& GameRomTexts();

SyntheticRom GameRom(uint32_t seed = 1);

// GameRom(seed) as the image a player installs, at path (its folder made).
std::string WriteGameRom(const std::string& path, uint32_t seed = 1);

}  // namespace zp2test
