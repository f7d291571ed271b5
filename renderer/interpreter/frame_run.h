// The frame run's diagnostics, called at the start and end of every run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "portkit/fast/gfx_types.h"

namespace Fast {

class Interpreter;

// Closes a dump left open and opens this run's dump or watch ring file.
void Zp2RunStartDiagnostics();
// Shots, audit files and the watch, after a drawing run's flush.
void Zp2RunEndDiagnostics(Interpreter& interpreter);
// The dump lines of the command about to execute, while a dump is open.
void Zp2DumpCommand(const F3DGfx* cmd, size_t depth);

}  // namespace Fast
