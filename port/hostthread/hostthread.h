// Stopping a host thread where it is and letting it go on, by two user
// signals, and running a function on a stack of our choosing.
#pragma once

#include <cstdint>

struct Zp2HostHandle;

extern "C" {
// The calling thread's handle, made on its first call; the first call in the
// process installs the signal handlers.
Zp2HostHandle* zp2_host_self();
// Stops the handle's thread and returns once it has stopped; false for null,
// for the caller's own handle, and when the signal cannot be sent.
bool zp2_host_suspend(Zp2HostHandle* handle);
// Where the last stop interrupted the thread; 0 for null.
uintptr_t zp2_host_ip(Zp2HostHandle* handle);
// Lets a stopped thread go on.
void zp2_host_resume(Zp2HostHandle* handle);
// Runs function(argument) on the stack whose top is given; never returns.
[[noreturn]] void zp2_call_on_stack(uintptr_t argument, void (*function)(uintptr_t), uintptr_t stackTop);

// One stopper at a time per thread, so a go is never lost between two
// stoppers. The scheduler takes it blocking; diagnostics only try it and
// skip their sample when it is busy.
void zp2_host_stop_lock(Zp2HostHandle* handle);
bool zp2_host_stop_trylock(Zp2HostHandle* handle);
void zp2_host_stop_unlock(Zp2HostHandle* handle);
}
