// The crash report: every crash signal and every uncaught exception ends the
// process with a report on standard error and exit code 3.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Installs the report for the whole process and gives the calling (main)
// thread its alternate signal stack.
void zp2_install_crash_handler();
// Gives the calling thread its own alternate signal stack, so a stack
// overflow on it still gets a report.
void zp2_crash_stack_for_thread();
// "name+0x<offset>" for a code or data address, or "?". The text belongs to
// the calling thread and stays valid until that thread asks again.
const char* zp2_symbol(const void* address);
// Whether the first min(length, 64) bytes at the address can be read; never faults.
bool zp2_readable(const void* address, size_t length);
// The one game routine the port has no body for: reports itself once, answers 0.
int32_t func_8008C528(uint32_t record);
}
