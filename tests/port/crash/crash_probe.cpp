// A small program that crashes on request, linked like the game, so the
// crash report can be checked from outside: crash_probe <case>.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "port/crash/crash.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

extern "C" const void* g_zp2_last_cmd;

namespace {

// Inside the N64 RAM range that is kept reserved without access: a fault
// that is not a null access (which the sanitizer would stop first).
volatile int* const kUnmapped = reinterpret_cast<volatile int*>(0x80000010);

struct BadWhat : std::exception {
    const char* what() const noexcept override { return reinterpret_cast<const char*>(uintptr_t(*kUnmapped)); }
};

}  // namespace

// Named like a game routine; its address lies where no game code is.
extern "C" __attribute__((noinline)) void func_807FFFF0(int value) { *kUnmapped = value; }

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    zp2_install_crash_handler();
    std::string c = argv[1];
    if (c == "game-fault") {
        func_807FFFF0(1);
    } else if (c == "abort") {
        std::abort();
    } else if (c == "host-thread-exception") {
        std::thread([] { throw std::runtime_error("the probe's own message"); }).join();
    } else if (c == "unknown-exception") {
        std::thread([] { throw 42; }).join();
    } else if (c == "fault-while-reporting") {
        // The report itself faults while it asks for the message.
        throw BadWhat();
    } else if (c == "threads-together") {
        constexpr int kThreads = 4;
        pthread_barrier_t barrier;
        pthread_barrier_init(&barrier, nullptr, kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                zp2_crash_stack_for_thread();
                pthread_barrier_wait(&barrier);
                func_807FFFF0(2);
            });
        for (auto& t : threads) t.join();
    } else if (c == "game-state") {
        D_80090CF8 = 0x80200000;
        D_80090D00 = 0x80300000;
        D_80090D04 = 0x1000;
        D_80090D08 = 0x80400000;
        D_80090D0C = 0x2000;
        D_80192880[0] = 0x1234ABCD;
        D_80092B78 = 7;
        D_80092B74 = 0x656E554B;
        // Two screens: the first points at an unreadable record, the second
        // at a record in game memory.
        auto* record = static_cast<uint32_t*>(zp2_n64_to_pc(0x80500000));
        record[0] = 0x91000010;
        record[1] = 0x91000020;
        record[2] = 0;
        record[3] = 0x91000040;
        D_80092CB8 = 3;
        D_80182348[0] = 0x80000010;
        D_80182348[1] = 0x3;
        D_80182348[3] = uint32_t(reinterpret_cast<uintptr_t>(record));
        D_80182348[4] = 0x1;
        // Third entry: no record at all.
        D_80182348[6] = 0;
        D_80182348[7] = 0x8;
        // A display list whose first commands follow a page without access.
        long page = sysconf(_SC_PAGESIZE);
        auto* two = static_cast<char*>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(two, size_t(page), PROT_NONE);
        auto* cmds = reinterpret_cast<uint32_t*>(two + page);
        for (uint32_t i = 0; i < 3; ++i) {
            cmds[2 * i] = 0xDE000000 + i;
            cmds[2 * i + 1] = 0x06000000 + i;
        }
        g_zp2_last_cmd = cmds + 4;
        func_807FFFF0(3);
    } else if (c == "game-list") {
        // A current command inside game memory, with 16 readable ones before it.
        auto* cmds = static_cast<uint32_t*>(zp2_n64_to_pc(0x80600000));
        for (uint32_t i = 0; i < 17; ++i) {
            cmds[2 * i] = 0xE7000000 + i;
            cmds[2 * i + 1] = i;
        }
        g_zp2_last_cmd = cmds + 32;
        func_807FFFF0(4);
    } else {
        return 2;
    }
    return 0;
}
