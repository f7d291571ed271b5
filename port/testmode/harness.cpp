// Test runs: record the controller input of a game played by hand, replay it
// or run with no input, and fingerprint the game's memory after every read,
// so that two runs (or two builds) can be compared read by read.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/lowmem/lowmem.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/fingerprint.h"
#include "port/testmode/recording.h"
#include "port/testmode/retrace_hooks.h"
#include "port/testmode/testmode.h"
#include "port/testmode/varlog.h"

namespace {

constexpr uint64_t kStackSpan = 17u << 20;
constexpr uint64_t kImageLo = 0x90000000;
constexpr uint64_t kImageMinSpan = 32u << 20;
constexpr size_t kScrubBytes = 24576;

std::once_flag sDecided;
std::atomic<int> sMode{-1};

// Guards everything below but the retrace number and the forced count.
std::mutex sM;
// Written only inside Decide, whose call_once makes the value visible to later callers;
// zp2_test_replay therefore reads it without the lock, as zp2_test_retrace does the two retrace
// limits.
bool sReplay = false;
bool sIdle = false;
uint32_t sIdleRetraces = 0;
uint32_t sRecordRetraces = 0;
Zp2RecHeader sHdr;
std::vector<Zp2Run> sRuns;
size_t sRunAt = 0;
uint32_t sRunLeft = 0;
// Points into sRuns, which must not change after Decide or the pointer would dangle.
const Zp2Run* sRunNow = nullptr;
FILE* sRec = nullptr;
Zp2RunBuilder sCur;
FILE* sFp = nullptr;
uint32_t sReads = 0;
int64_t sDumpAt = -1;
uint32_t sDumpCount = 1;
bool sRangesSet = false;
Zp2FpRanges sRanges;
bool sNoPool = false;
bool sDumpN64 = false;

std::atomic<uint32_t> sRetrace{0};
std::atomic<uint32_t> sForced{0};
std::atomic<bool> sFinishing{false};

// _Exit runs no exit handlers and need not write out stdio buffers, so the flush comes first to
// keep buffered output.
[[noreturn]] void EndNow(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

const char* Paced(bool paced) { return paced ? " (paced)" : ""; }

// A leading decimal number; false when there is none.
bool Decimal(const char* s, uint64_t& out, const char** end = nullptr) {
    if (!s || *s < '0' || *s > '9') return false;
    uint64_t v = 0;
    // Stays at the largest value on overflow instead of wrapping, so a far too long number does
    // not turn into a small limit.
    for (; *s >= '0' && *s <= '9'; ++s) v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + uint64_t(*s - '0');
    out = v;
    if (end) *end = s;
    return true;
}

// No number gives 0, which the retrace limit takes as no limit; larger values stop at the 32-bit
// maximum.
uint32_t Decimal32(const char* s) {
    uint64_t v = 0;
    return Decimal(s, v) ? uint32_t(std::min<uint64_t>(v, UINT32_MAX)) : 0;
}

// With sM held.
void RewriteHeader() {
    if (!sRec) return;
    Zp2RecHeader h = Zp2HeaderToWrite(sHdr);
    std::fseek(sRec, 0, SEEK_SET);
    std::fwrite(&h, sizeof h, 1, sRec);
    // Back to the end, or the next run would overwrite the ones after the header.
    std::fseek(sRec, 0, SEEK_END);
}

// Rewrites the header and writes the pending run: a recording is complete
// however the process ends, by a finish or through a quick exit.
void Flush() {
    std::lock_guard lock(sM);
    if (sRec) {
        RewriteHeader();
        Zp2Run pending;
        // Take empties the builder, so a second Flush, as when Finish goes on to quick_exit, does
        // not write this run twice.
        if (sCur.Take(pending)) std::fwrite(&pending, sizeof pending, 1, sRec);
        std::fflush(sRec);
    }
    if (sFp) std::fflush(sFp);
}

void Decide() {
    std::call_once(sDecided, [] {
        int mode = 0;
        if (const char* d = std::getenv("ZP2_FP_DUMP")) {
            uint64_t at = 0, count = 0;
            const char* end = d;
            if (Decimal(d, at, &end)) {
                sDumpAt = int64_t(std::min<uint64_t>(at, UINT32_MAX));
                // "100:3" dumps after reads 100, 101 and 102; "100" alone keeps the count at 1.
                if (*end == ':' && Decimal(end + 1, count)) sDumpCount = uint32_t(std::min<uint64_t>(count, UINT32_MAX));
            }
        }
        sNoPool = std::getenv("ZP2_FP_NOPOOL") != nullptr;
        sDumpN64 = std::getenv("ZP2_FP_DUMP_N64") != nullptr;
        const char* replay = std::getenv("ZP2_REPLAY");
        const char* record = std::getenv("ZP2_RECORD");
        // A replay wins when both variables are set, so the recording file is then not opened and
        // not emptied.
        if (replay) {
            bool paced = std::getenv("ZP2_TEST_PACED") != nullptr;
            mode = paced ? 2 : 1;
            sReplay = true;
            if (std::strncmp(replay, "idle:", 5) == 0) {
                // A length of 0 would mean a run that never ends.
                uint64_t length = 0;
                const char* end = nullptr;
                if (!Decimal(replay + 5, length, &end) || *end != 0 || length == 0) {
                    zp2_log("[zp2] test mode: %s is not a recording\n", replay);
                    EndNow(2);
                }
                sIdle = true;
                sIdleRetraces = uint32_t(std::min<uint64_t>(length, UINT32_MAX));
                sHdr.ports = 1;
                sHdr.rumble = 0;
                zp2_log("[zp2] test mode: no input for %u retraces%s\n", sIdleRetraces, Paced(paced));
            } else {
                if (!Zp2ReadRecording(replay, sHdr, sRuns)) {
                    zp2_log("[zp2] test mode: %s is not a recording\n", replay);
                    EndNow(2);
                }
                unsigned long long reads = 0;
                for (const Zp2Run& r : sRuns) reads += r.count;
                zp2_log("[zp2] test mode: replaying %s (%llu reads, %u port(s))%s\n", replay, reads, sHdr.ports,
                        Paced(paced));
            }
        } else if (record) {
            mode = 2;
            sRec = std::fopen(record, "wb");
            if (!sRec) {
                zp2_log("[zp2] test mode: cannot write %s\n", record);
                EndNow(2);
            }
            // Written right away to take up the header's 16 bytes, since runs are appended behind
            // it; RewriteHeader replaces it once the ports or the rumble flag are known.
            Zp2RecHeader h = sHdr;  // rumble 2: not known yet
            std::fwrite(&h, sizeof h, 1, sRec);
            std::fflush(sRec);
            sRecordRetraces = Decimal32(std::getenv("ZP2_RECORD_RETRACES"));
            zp2_log("[zp2] test mode: recording to %s\n", record);
        }
        if (mode > 0) {
            if (const char* fp = std::getenv("ZP2_FINGERPRINT")) {
                sFp = std::fopen(fp, "w");
                if (sFp) std::setvbuf(sFp, nullptr, _IOFBF, 64 * 1024);
            }
            std::at_quick_exit(Flush);
        }
        sMode.store(mode);
    });
}

int Mode() {
    Decide();
    return sMode.load();
}

// With sM held: the stack and image ranges, before the first fingerprint or dump.
void SetRanges() {
    if (sRangesSet) return;
    sRangesSet = true;
    sRanges.stackLo = zp2_low_reserve(kZp2LowStacks);
    // A span of 0 matches no word. With base 0 and the full span, every small number would pass
    // for a stack pointer and be blanked.
    sRanges.stackSpan = sRanges.stackLo ? kStackSpan : 0;
    uintptr_t self = uintptr_t(&zp2_test_mode), end = uintptr_t(zp2_image_end);
    if (self >= kImageLo && self < end) {  // linked at the fixed base
        sRanges.imgLo = kImageLo;
        // Images of up to 32 MiB get the same range, so two builds of different size blank the
        // same words.
        sRanges.imgSpan = std::max<uint64_t>(kImageMinSpan, end - kImageLo);
    }
}

std::vector<Zp2FpSeg> Segments() {
    std::vector<Zp2FpSeg> segs;
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        segs.push_back({s.n64Start, s.n64End, reinterpret_cast<const uint8_t*>(uintptr_t(s.hostStart))});
    }
    return segs;
}

// With sM held.
uint64_t Fingerprint() {
    // The ranges must be set first, as spans of 0 would let run-dependent pointers into the hash.
    SetRanges();
    std::vector<Zp2FpSeg> segs = Segments();
    return Zp2FpHash(segs.data(), segs.size(), sRanges, sNoPool);
}

void Dump(uint32_t read) {
    SetRanges();
    char name[32];
    std::snprintf(name, sizeof name, "fp_dump_%u.bin", read);
    FILE* f = std::fopen(name, "wb");
    if (!f) return;
    std::vector<Zp2FpSeg> segs = Segments();
    Zp2FpDump(f, segs.data(), segs.size(), sRanges, sDumpN64);
    std::fclose(f);
}

const void* Translate(uint32_t n64) { return zp2_n64_to_pc(n64); }

// With sM held.
void VarLog() {
    static Zp2VarLog* sLog = [] {
        auto* log = new Zp2VarLog;
        log->Parse(std::getenv("ZP2_VARLOG"), Translate);
        return log;
    }();
    if (sLog->Count() == 0) return;
    std::string line = sLog->Step(sReads);
    if (!line.empty()) zp2_log("%s", line.c_str());
}

void HwWatch() {
    static bool sNoted = false;
    if (sNoted) return;
    sNoted = true;
    if (std::getenv("ZP2_HWWATCH")) zp2_log("[zp2] ZP2_HWWATCH is Windows only (on Linux: gdb watch)\n");
}

// Ends the run with exit code 0. Called without sM held.
[[noreturn]] void Finish(const char* reason) {
    // Only one finish runs; a second caller waits for the process to end.
    if (sFinishing.exchange(true))
        for (;;) pause();
    // Copied under the lock for the log line below. The block ends before Flush, which takes sM
    // itself and would deadlock if it were still held.
    uint32_t reads;
    {
        std::lock_guard lock(sM);
        reads = sReads;
        if (sFp) std::fprintf(sFp, "end %u %u forced %u\n", sReads, sRetrace.load(), sForced.load());
    }
    Flush();
    zp2_log("[zp2] test mode: %s after %u reads, %u retraces (%u forced)\n", reason, reads, sRetrace.load(),
            sForced.load());
    std::fflush(nullptr);
    std::quick_exit(0);
}

}  // namespace

extern "C" {

int zp2_test_mode() { return Mode(); }

// noinline keeps the array in a frame of its own below the caller's, where the functions called
// next will have their locals; inlined, it would lie in the caller's frame.
__attribute__((noinline)) void zp2_test_scrub() {
    if (Mode() == 0) return;
    // Stale stack bytes that game code reads must be the same in every run.
    char below[kScrubBytes];
    std::memset(below, 0, sizeof below);
    asm volatile("" : : "r"(below) : "memory");  // keeps the clear of a dead array
}

int zp2_test_ports(int count) {
    if (Mode() == 0) return count;
    std::lock_guard lock(sM);
    // Reports of 0, 2 and 3 while recording answer 0, 2 and 2: a count of 0 does not settle the
    // header, the first other one does.
    if (sRec && sHdr.ports == 0 && count != 0) {
        sHdr.ports = uint32_t(count);
        RewriteHeader();
    }
    return sHdr.ports != 0 ? int(sHdr.ports) : count;
}

int zp2_test_rumble(int on) {
    if (Mode() == 0) return on;
    std::lock_guard lock(sM);
    // 2 marks a flag not yet reported, so just the first report is stored, and later ones get that
    // answer back. In a replay sRec is null and the header alone decides.
    if (sRec && sHdr.rumble == 2) {
        sHdr.rumble = on ? 1 : 0;
        RewriteHeader();
    }
    return sHdr.rumble == 1 ? 1 : 0;
}

int zp2_test_replay(void* pads) {
    if (Mode() == 0 || !sReplay) return 0;
    auto* p = static_cast<uint8_t*>(pads);
    std::unique_lock lock(sM);
    std::memset(p, 0, kZp2PadBytes);
    if (sIdle) {
        // Sets bytes 10, 16 and 22, the fifth byte of the second, third and fourth records.
        for (int port = 1; port < 4; ++port) p[port * 6 + 4] = 8;  // port 1 only, nothing pressed
        return 1;
    }
    // A loop, not a single test, since a run read from the file may have count 0. A run with count
    // 3 serves three reads before the next is taken.
    while (sRunLeft == 0) {
        if (sRunAt >= sRuns.size()) {
            // Finish takes sM, so it has to be released first.
            lock.unlock();
            Finish("replay finished");
        }
        sRunNow = &sRuns[sRunAt++];
        sRunLeft = sRunNow->count;
    }
    std::memcpy(p, sRunNow->pads, kZp2PadBytes);
    --sRunLeft;
    return 1;
}

void zp2_test_read_done(const void* pads) {
    if (Mode() == 0) return;
    std::lock_guard lock(sM);
    if (sRec) {
        Zp2Run done;
        // Add hands out a run only when a different read ends it; the run still being counted
        // reaches the file through Flush.
        if (sCur.Add(static_cast<const uint8_t*>(pads), done)) {
            std::fwrite(&done, sizeof done, 1, sRec);
            std::fflush(sRec);
        }
    }
    if (sFp)
        std::fprintf(sFp, "%u %u %016llX\n", sReads, sRetrace.load(), (unsigned long long)Fingerprint());
    if (sDumpAt >= 0 && sReads >= uint64_t(sDumpAt) && sReads - uint64_t(sDumpAt) < sDumpCount) Dump(sReads);
    VarLog();
    HwWatch();
    // Raised last, so the fingerprint line, the dump and the variable line of one read carry the
    // same number, counted from 0.
    ++sReads;
}

void zp2_test_retrace(uint32_t number, int forced) {
    Decide();
    // Stored before the limits are checked, so the end line names this retrace. In normal play
    // both limits are 0 and only the counters change.
    sRetrace.store(number);
    if (forced) sForced.fetch_add(1);
    // At or past the limit, so the run also ends if the exact number is skipped. sM is not held
    // here, as Finish needs.
    if (sIdleRetraces != 0 && number >= sIdleRetraces) Finish("idle replay finished");
    if (sRecordRetraces != 0 && number >= sRecordRetraces) Finish("recording finished");
}

// Has no mode check, so it also works in normal play; the ranges are set by the first call if no
// read has done so.
uint64_t zp2_test_ram_hash() {
    Decide();
    std::lock_guard lock(sM);
    return Fingerprint();
}

}  // extern "C"
