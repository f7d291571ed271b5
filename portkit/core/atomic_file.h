#pragma once
// Writes a whole file so that a crash or a failed step never leaves it half
// written: "<path>.tmp" in the same folder, flushed to disk, renamed over
// path. On any failure the temporary file is removed and the old file stays.

#include <string>
#include <string_view>

namespace Ship {

// False with a reason in *error (when given) on failure. A symbolic link is
// followed to the file it names, which is replaced keeping its mode; a
// read-only file is not replaced.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// An existing regular file that we may not or should not write.
bool IsReadOnlyFile(const std::string& path);

// Tests replace the rename step to see what a failure at the last moment
// leaves behind; nullptr restores rename(2).
using RenameFunction = int (*)(const char* from, const char* to);
void SetAtomicRenameForTesting(RenameFunction rename);

}  // namespace Ship
