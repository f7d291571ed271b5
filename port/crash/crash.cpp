#include "port/crash/crash.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>

#include "port/romdata/romdata.h"
#include "zp2_data.h"

// The display-list command being executed, owned by the renderer; while it
// is null (no list has run) the report leaves its lines out.
extern "C" {
extern const void* g_zp2_last_cmd;
// Written by the renderer when it is linked: the display-list call stack.
__attribute__((weak)) void zp2_print_gfx_stack();
}

namespace {

constexpr size_t kAltStackSize = 0x40000;
constexpr int kBacktraceFrames = 48;
constexpr int kMaxScreenEntries = 32;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

std::atomic<uint32_t> sCrashes{0};
std::atomic<pid_t> sReporter{0};
thread_local char tSymbol[256];

// A line built on the stack and written with one write call: the report runs
// inside a signal handler, where neither allocation nor stdio may be used.
class Line {
public:
    Line& S(const char* s) {
        while (*s && n_ < sizeof b_) b_[n_++] = *s++;
        return *this;
    }
    Line& Raw(const char* s, size_t length) {
        for (size_t i = 0; i < length && n_ < sizeof b_; ++i) b_[n_++] = s[i];
        return *this;
    }
    Line& Hex(uint64_t v, int width, bool upper = true) {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char d[16];
        size_t k = sizeof d;
        do {
            d[--k] = digits[v & 15];
            v >>= 4;
        } while (v && k > 0);
        while (k > 0 && sizeof d - k < size_t(width)) d[--k] = '0';
        return Raw(d + k, sizeof d - k);
    }
    Line& Dec(uint64_t v, int width = 0) {
        char d[20];
        size_t k = sizeof d;
        do {
            d[--k] = char('0' + v % 10);
            v /= 10;
        } while (v && k > 0);
        while (k > 0 && sizeof d - k < size_t(width)) d[--k] = '0';
        return Raw(d + k, sizeof d - k);
    }
    // As printf's %p prints it.
    Line& Ptr(uint64_t v) { return v ? S("0x").Hex(v, 1, false) : S("(nil)"); }
    Line& Ptr(const void* p) { return Ptr(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    // The 32-bit word at the address, or marks when it cannot be read.
    Line& Word(const void* at);
    void Out() {
        const char* p = b_;
        size_t left = n_;
        while (left) {
            ssize_t w = write(STDERR_FILENO, p, left);
            if (w <= 0) break;
            p += w;
            left -= size_t(w);
        }
        n_ = 0;
    }
    const char* Text() {
        b_[n_ < sizeof b_ ? n_ : sizeof b_ - 1] = 0;
        return b_;
    }

private:
    char b_[600];
    size_t n_ = 0;
};

// Copies memory through the kernel, which reports an unreadable range
// instead of faulting.
bool Peek(const void* from, void* to, size_t length) {
    iovec local{to, length};
    iovec remote{const_cast<void*>(from), length};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(length);
}

bool PeekWord(const void* from, uint32_t& out) {
    out = 0;
    return Peek(from, &out, 4);
}

Line& Line::Word(const void* at) {
    uint32_t w;
    return PeekWord(at, w) ? Hex(w, 8) : S("????????");
}

void CopyText(char* out, size_t size, const char* from) {
    size_t i = 0;
    for (; i + 1 < size && from[i]; ++i) out[i] = from[i];
    out[i] = 0;
}

void SymbolText(const void* address, char* out, size_t size) {
    Line l;
    Dl_info info{};
    if (!address || !dladdr(address, &info)) {
        l.S("?");
    } else if (info.dli_sname) {
        l.S(info.dli_sname).S("+0x").Hex(uintptr_t(address) - uintptr_t(info.dli_saddr), 1, false);
    } else if (info.dli_fname && *info.dli_fname) {
        const char* base = std::strrchr(info.dli_fname, '/');
        l.S(base ? base + 1 : info.dli_fname).S("+0x").Hex(uintptr_t(address) - uintptr_t(info.dli_fbase), 1, false);
    } else {
        l.S("?");
    }
    CopyText(out, size, l.Text());
}

pid_t ThreadId() { return gettid(); }

// Only the first crash reports. A crash on the reporting thread itself ends
// the process at once; any other thread waits for the reporter to end it.
void ClaimReport() {
    if (sCrashes.fetch_add(1) == 0) {
        sReporter.store(ThreadId());
        return;
    }
    if (sReporter.load() == ThreadId()) _exit(3);
    for (;;) pause();
}

void Backtrace() {
    void* frames[kBacktraceFrames];
    int n = backtrace(frames, kBacktraceFrames);
    for (int i = 0; i < n; ++i) {
        char sym[256];
        SymbolText(frames[i], sym, sizeof sym);
        Line().S("  #").Dec(uint64_t(i), 2).S(" ").S(sym).S(" (").Ptr(frames[i]).S(")\n").Out();
    }
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGTRAP: return "SIGTRAP (break)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGBUS: return "SIGBUS (bad memory access)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGSEGV: return "SIGSEGV (bad memory access)";
        default: return "signal";
    }
}

void GameState() {
    Line()
        .S("[zp2] heap: next ").Word(&D_80090CF8)
        .S("  pool ").Word(&D_80090D00).S(" size ").Word(&D_80090D04)
        .S("  pool2 ").Word(&D_80090D08).S(" size ").Word(&D_80090D0C)
        .S("  last header ").Word(&D_80192880)
        .S("\n")
        .Out();

    uint16_t handle = 0;
    Line l;
    l.S("[zp2] text handle ");
    if (Peek(&D_80092B78, &handle, 2)) l.Dec(handle);
    else l.S("?");
    l.S(" language ").Word(&D_80092B74).S("\n").Out();
}

void GfxState() {
    const void* cmd = __atomic_load_n(&g_zp2_last_cmd, __ATOMIC_RELAXED);
    if (!cmd) return;
    uintptr_t at = uintptr_t(cmd);
    Line().S("[zp2] last gfx command at ").Ptr(cmd).S(" (N64 ").Hex(zp2_pc_to_n64(cmd), 8).S("):\n").Out();
    // The 16 commands before it may lie outside readable memory: shown as marks.
    for (int k = 16; k >= 0; --k) {
        uint32_t words[2];
        Line l;
        l.S("    ");
        if (at >= uintptr_t(k) * 8 && Peek(reinterpret_cast<const void*>(at - uintptr_t(k) * 8), words, 8))
            l.Hex(words[0], 8).S(" ").Hex(words[1], 8);
        else l.S("???????? ????????");
        l.S("\n").Out();
    }
    if (zp2_print_gfx_stack) zp2_print_gfx_stack();
}

void ScreenList() {
    uint32_t count = 0;
    if (!PeekWord(&D_80092CB8, count) || count == 0) return;
    const auto* entries = reinterpret_cast<const uint8_t*>(&D_80182348);
    for (uint32_t i = 0; i < count && i < uint32_t(kMaxScreenEntries); ++i) {
        uint32_t entry[3];
        Line l;
        l.S("[zp2] task ").Dec(i).S(": desc N64 ");
        if (!Peek(entries + 12 * i, entry, sizeof entry)) {
            l.S("???????? flags ?  callbacks ? ? ? ?\n").Out();
            continue;
        }
        const void* desc = reinterpret_cast<const void*>(uintptr_t(entry[0]));
        l.Hex(zp2_pc_to_n64(desc), 8).S(" flags ").Hex(entry[1], 1).S("  callbacks");
        uint32_t record[4] = {0, 0, 0, 0};
        if (!desc || Peek(desc, record, sizeof record)) {
            for (uint32_t w : record) l.S(" ").Ptr(w);
        } else {
            l.S(" ? ? ? ?");
        }
        l.S("\n").Out();
    }
}

void OnCrash(int sig, siginfo_t* info, void* context) {
    ClaimReport();
    const auto* uc = static_cast<const ucontext_t*>(context);
    const void* pc = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
    char sym[256];
    SymbolText(pc, sym, sizeof sym);
    // The line the next start looks for comes first, so a fault later in the
    // report cannot lose it.
    Line().S("\n[zp2] CRASH: ").S(SignalName(sig)).S(" at ").Ptr(pc).S(" (").S(sym).S(")\n").Out();
    if (sig == SIGSEGV || sig == SIGBUS) Line().S("[zp2] address ").Ptr(info->si_addr).S("\n").Out();
    GameState();
    GfxState();
    ScreenList();
    Backtrace();
    _exit(3);
}

[[noreturn]] void OnTerminate() {
    ClaimReport();
    Line msg;
    std::exception_ptr current = std::current_exception();
    bool described = false;
    if (current) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            msg.S("an exception was not caught: ").S(e.what());
            described = true;
        } catch (...) {
        }
    }
    if (!described) msg.S("the terminate handler ended the program after an uncaught exception");
    char text[512];
    CopyText(text, sizeof text, msg.Text());
    Line().S("\n[zp2] CRASH: ").S(text).S("\n").Out();
    Backtrace();
    _exit(3);
}

}  // namespace

extern "C" void zp2_crash_stack_for_thread() {
    void* p = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    stack_t st{};
    st.ss_sp = p;
    st.ss_size = kAltStackSize;
    if (sigaltstack(&st, nullptr) != 0) munmap(p, kAltStackSize);
}

extern "C" void zp2_install_crash_handler() {
    // The first backtrace loads the unwinder; do it here, not inside a crash.
    void* warm[2];
    backtrace(warm, 2);
    struct sigaction sa{};
    sa.sa_sigaction = OnCrash;
    sigemptyset(&sa.sa_mask);
    // No deferral: a fault inside the report must reach the handler again
    // (which ends the process) instead of killing it without an exit code.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
    zp2_crash_stack_for_thread();
}

extern "C" const char* zp2_symbol(const void* address) {
    SymbolText(address, tSymbol, sizeof tSymbol);
    return tSymbol;
}

extern "C" bool zp2_readable(const void* address, size_t length) {
    unsigned char copy[64];
    size_t n = length < sizeof copy ? length : sizeof copy;
    return Peek(address, copy, n);
}
