// A file of the fuzz input's bytes, for readers that take a path. It lives
// in a folder of this process's own, "zp2fuzz.<pid>" (in memory when
// /dev/shm is there), made once and reused for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zp2fuzz {

// The folder, made on first use.
const std::string& ScratchDir();
// Writes the bytes to ScratchDir()/name and returns the path; aborts when it
// cannot (that is the harness failing, not the code under test).
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// Removes every file in the folder.
void ClearScratch();

}  // namespace zp2fuzz
