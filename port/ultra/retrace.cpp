/*
 * Keeps the counters and times that the timer threads share with the rest of the layer, and
 * supplies the clock, sleep, text and timing logic those threads run on. Watch items are parsed
 * and followed through caller-supplied translate and read functions, so nothing here touches game
 * memory directly. In test mode the timer calls TestRetraceClock::Check repeatedly until it
 * answers something other than kWait; the clock remembers one memory hash between calls to
 * recognise a thread that spins. The environment settings for the watch flag and the pak path are
 * read once, during static initialisation.
 */
#include "port/ultra/retrace.h"

#include <time.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<uint32_t> gRetraces{0};
std::atomic<int64_t> gViStartNs{0};
std::atomic<bool> gViRunning{false};
std::atomic<int64_t> gLastSwitchNs{0};
std::atomic<bool> gTestGfxWait{false};
std::atomic<int64_t> gAiQueued{0};
std::atomic<uint32_t> gGfxTasks{0};
std::atomic<uint32_t> gAudioTasks{0};

int64_t Zp2NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Taken once, when the layer is loaded.
const int64_t gStart = Zp2NowNs();
const bool sPreemptWatch = std::getenv("ZP2_WATCH") != nullptr;
// Held as a string for the life of the process, so the pointer Zp2PakPath hands out stays valid.
const std::string kPakPath = std::getenv("ZP2_PAK") ? std::getenv("ZP2_PAK") : "saves/zp2.mpk";

// Reads hex digits from p and leaves p at the first character that isn't one. Values over 32 bits
// keep their low 32 bits. Without a digit, p goes back to where it was and out is untouched, so
// callers keep their preset 0.
bool ParseHex(const char*& p, const char* end, uint32_t& out) {
    const char* start = p;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t v = 0;
    const char* digits = p;
    while (p < end) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = (v << 4 | uint64_t(d)) & 0xFFFFFFFFull;
        ++p;
    }
    if (p == digits) {
        p = start;
        return false;
    }
    out = uint32_t(v);
    return true;
}

// An item is a hex address, any number of ">offset" steps and an optional ":type". For
// "80001000>10:h" it reads the word at 80001000, takes it as a pointer, adds 0x10 and prints the
// signed 16-bit value there. Only the first letter after the colon counts, and an unknown one
// prints hex.
std::string WatchItem(const char* p, const char* end, Zp2WatchTranslate translate, Zp2WatchRead read) {
    uint32_t a = 0;
    ParseHex(p, end, a);
    std::vector<uint32_t> steps;
    while (p < end && *p == '>') {
        ++p;
        uint32_t off = 0;
        ParseHex(p, end, off);
        steps.push_back(off);
    }
    char type = 0;
    if (p < end && *p == ':' && p + 1 < end) type = p[1];

    char text[64];
    int n = std::snprintf(text, sizeof text, " %08lX=", (unsigned long)a);
    std::string out(text, size_t(n));
    uintptr_t at = translate(a);
    bool ok = at != 0;
    for (uint32_t off : steps) {
        if (!ok) break;
        uint32_t w = 0, probe;
        // Each step's word is used directly as a host address, without translate. It must be
        // non-zero and readable itself before the offset is added; otherwise the item ends in "?".
        ok = read(at, &w, 4) && w != 0 && read(uintptr_t(w), &probe, 4);
        at = uintptr_t(w) + off;
    }
    // The final read is checked too: a step's offset can lead off the mapped memory.
    size_t size = type == 'b' ? 1 : type == 'h' ? 2 : 4;
    uint32_t v = 0;  // a shorter read fills the low bytes: the host is little-endian
    if (!ok || !read(at, &v, size)) return out + "?";
    switch (type) {
    case 'b': n = std::snprintf(text, sizeof text, "%u", unsigned(v)); break;
    // The cast to int16_t restores the sign: 0xFFFE prints as -2.
    case 'h': n = std::snprintf(text, sizeof text, "%d", int(int16_t(v))); break;
    case 'i': n = std::snprintf(text, sizeof text, "%d", int(int32_t(v))); break;
    case 'f': n = std::snprintf(text, sizeof text, "%g", double(std::bit_cast<float>(v))); break;
    default: n = std::snprintf(text, sizeof text, "%08X", unsigned(v)); break;
    }
    return out + std::string(text, size_t(n));
}

}  // namespace

void Zp2SleepNs(int64_t ns) {
    if (ns <= 0) return;
    // tv_nsec must stay below one billion, hence the split: 1,500,000,000 ns becomes 1 s and
    // 500,000,000 ns.
    timespec left{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int64_t Zp2StartNs() { return gStart; }
bool Zp2PreemptWatch() { return sPreemptWatch; }
const char* Zp2PakPath() { return kPakPath.c_str(); }

std::string Zp2WatchItems(const std::string& items, Zp2WatchTranslate translate, Zp2WatchRead read) {
    std::string out;
    const char* p = items.data();
    const char* end = p + items.size();
    // An empty item between two commas is shown as address 0, while a trailing comma adds nothing.
    while (p < end) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* itemEnd = comma ? comma : end;
        out += WatchItem(p, itemEnd, translate, read);
        p = comma ? comma + 1 : end;
    }
    return out;
}

std::string Zp2WatchThreads(const std::vector<Zp2ThreadView>& threads) {
    std::string out;
    char text[96];
    for (const Zp2ThreadView& t : threads) {
        int n = std::snprintf(text, sizeof text, " [%d p%d %c%s%08X @%p]", t.id, t.priority, Zp2StateLetter(t.state),
                              t.onQueue ? " q" : "", unsigned(t.onQueue ? t.queue : 0), (void*)(uintptr_t)t.site);
        out.append(text, size_t(n));
    }
    return out;
}

std::string Zp2WatchQueues(const std::vector<Zp2QueueView>& queues) {
    std::string out;
    char text[48];
    for (const Zp2QueueView& q : queues) {
        int n = std::snprintf(text, sizeof text, " %08X %d/%d", unsigned(q.n64), q.held, q.capacity);
        out.append(text, size_t(n));
    }
    return out;
}

TestRetraceClock::Verdict TestRetraceClock::Check(int64_t now, int64_t deadline, bool running, bool gfxWait,
                                                  int64_t lastSwitch, Sampler sample, void* user) {
    // The order of these tests matters. Mode 2 never fires before its deadline; after that, having
    // no running thread fires at once, and a pending draw holds the retrace back without any time
    // limit.
    if (mode_ == 2 && now < deadline) return kWait;
    if (!running) return kNow;
    if (gfxWait) return kWait;
    int64_t floor = mode_ == 2 ? deadline : 0;
    // In mode 2 the time before the deadline doesn't count against the running thread, so the
    // limits start from the later of the deadline and the last switch.
    int64_t since = lastSwitch > floor ? lastSwitch : floor;
    if (now - since > limit_) {
        Sample s = sample(user);
        if (s.inGameCode) {
            // A spin needs two samples with the same hash, more than the limit apart, with no
            // thread switch between them. With a 30 ms limit and a switch at 0, the first sample
            // comes just after 30 ms and the verdict just after 60 ms. A changed hash or a new
            // switch starts the measurement again.
            bool same = haveHash_ && s.hash == hash_ && hashSwitch_ == lastSwitch;
            if (same && now - hashTime_ > limit_) return kForcedSpin;
            if (!same) {
                haveHash_ = true;
                hash_ = s.hash;
                hashTime_ = now;
                hashSwitch_ = lastSwitch;
            }
        }
    }
    // The fallback for threads that keep changing memory or sit outside the game code, where the
    // hash proves nothing.
    if (now - since > 2000000000) return kForced2s;
    return kWait;
}

int64_t Zp2SpinLimitNs(const char* env) {
    if (env && *env) {
        char* end = nullptr;
        long long ms = std::strtoll(env, &end, 10);
        // Trailing text is ignored, so "50ms" gives 50. The upper bound keeps the multiplication
        // well inside 64 bits; 0 is accepted, and anything rejected falls back to 30 ms.
        if (end != env && ms >= 0 && ms < 1000000000) return int64_t(ms) * 1000000;
    }
    return 30 * 1000000;
}
