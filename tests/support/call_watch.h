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
//
// ZP2_FAKE defines a recording fake instead: the test's own definition of a
// function listed in data/functions.txt, which replaces its weak stand-in. It
// records each call in the same log and answers what the test set:
//
//   ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch),
//            (sound, volume, pan, mix, pitch))
//   ...
//   zp2test::SetAnswers("func_8005CCE0", {7, 0});  // 7, then 0 for good
//
// Floats are recorded as their bit patterns (FloatArg); a fake's answer is the next
// one set for its name, the last one repeating, 0 when none was set.
#pragma once

#include <bit>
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

// Answers of the recording fakes, by name: given in order, the last one
// repeating; an empty list answers 0 again.
void SetAnswers(const std::string& name, std::vector<uint64_t> answers);
uint64_t NextAnswer(const char* name);
template <typename R>
R Answer(const char* name) {
    if constexpr (std::is_void_v<R>)
        NextAnswer(name);
    else if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(uintptr_t(NextAnswer(name)));
    else
        return R(NextAnswer(name));
}

// How a float argument is recorded.
inline uint64_t FloatArg(float v) { return std::bit_cast<uint32_t>(v); }

template <typename T>
uint64_t CallArg(T v) {
    if constexpr (std::is_pointer_v<T>)
        return uint64_t(reinterpret_cast<uintptr_t>(v));
    else if constexpr (std::is_same_v<T, float>)
        return FloatArg(v);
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

#define ZP2_FAKE(ret, name, params, args)                          \
    extern "C" ret name params {                                   \
        ::zp2test::RecordCall(#name, ::zp2test::CallArgs args);    \
        return ::zp2test::Answer<ret>(#name);                      \
    }
