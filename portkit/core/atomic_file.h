#pragma once
// Writes a whole file so that a crash or a failed step never leaves it half
// written: "<path>.tmp" in the same folder, flushed to disk, renamed over
// path. On any failure the temporary file is removed and the old file stays.

#include <string>
#include <string_view>

namespace Ship {

// False with a reason in *error (when given) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// Tests replace the rename step to see what a failure at the last moment
// leaves behind; nullptr restores rename(2).
using RenameFunction = int (*)(const char* from, const char* to);
void SetAtomicRenameForTesting(RenameFunction rename);

}  // namespace Ship
