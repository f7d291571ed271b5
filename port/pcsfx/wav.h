// The PC version's effect recordings: RIFF WAVE files of mono 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The samples of a WAV file's bytes; false when it is not mono 16-bit PCM
// with a data chunk after its format. A data chunk cut short gives the
// samples present.
bool Zp2ReadWav(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples);
