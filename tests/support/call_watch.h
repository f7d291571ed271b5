// Watching calls through the linker's --wrap: a test binary linked with
// `zp2_fixed_test(name SOURCES ... WRAP some_function)` sends every call to
// some_function made from another object file to __wrap_some_function, while
// __real_some_function is the definition in force (a weak stand-in or the
// real function, so the watch keeps working when one replaces the other).
// Calls inside the object file that defines the function are not seen.
//
// ZP2_WATCH defines the wrapper: it records the call (name and arguments as
// 64-bit values) and passes it on.
//
//   ZP2_WATCH(void, zp2_heap_alloc, (void* block, uint32_t size), (block, size))
//   ...
//   auto calls = zp2test::WatchedCalls("zp2_heap_alloc");
//   EXPECT_EQ(calls[0].args[1], 32u);
//
// A test that must look at memory during the call writes its own
// __wrap_<name> and __real_<name> declarations in the same way.
// The DMA spy (dma_spy.h) watches func_8008E518 this way.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace zp2test {

struct WatchedCall {
    std::string name;
    std::vector<uint64_t> args;  // integers widened (signed ones sign-extended), pointers as addresses
};

// Every recorded call in order, from any thread; or only those of one name.
std::vector<WatchedCall> WatchedCalls();
std::vector<WatchedCall> WatchedCalls(const std::string& name);
void ClearWatchedCalls();
void RecordCall(const char* name, std::vector<uint64_t> args);

template <typename T>
uint64_t CallArg(T v) {
    if constexpr (std::is_pointer_v<T>)
        return uint64_t(reinterpret_cast<uintptr_t>(v));
    else if constexpr (std::is_signed_v<T>)
        return uint64_t(int64_t(v));
    else
        return uint64_t(v);
}
template <typename... A>
std::vector<uint64_t> CallArgs(A... a) {
    return {CallArg(a)...};
}

}  // namespace zp2test

#define ZP2_WATCH(ret, name, params, args)                         \
    extern "C" ret __real_##name params;                           \
    extern "C" ret __wrap_##name params {                          \
        ::zp2test::RecordCall(#name, ::zp2test::CallArgs args);    \
        return __real_##name args;                                 \
    }
