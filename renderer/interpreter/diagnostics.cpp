// The frame run's diagnostics: display-list dumps and watch ring files, raw
// frame shots, the memory-use audit files, the texture watch, and the call
// stack print for the crash report. Each switch is read once.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/crash/crash.h"
#include "port/romdata/audit.h"
#include "port/romdata/romdata.h"
#include "renderer/interpreter/diagnostics.h"
#include "renderer/interpreter/frame_run.h"
#include "renderer/interpreter/interpreter.h"

// Keyed by address above an 8-bit use, so the audit file comes out sorted by address.
std::map<uint64_t, std::string> g_zp2_audit_data;
// One bit for each watched run, bit 0 being the newest, so a key's last 32 runs are remembered.
std::map<uint32_t, uint32_t> g_zp2_watch_hist;

namespace Fast {

// Null while no dump is wanted. Zp2DumpCommand writes to it without a check, so callers have to
// test it first.
FILE* sZp2DlDump = nullptr;
// Every time measured here is read through this pointer, so replacing it moves the dump and watch
// delays together.
std::chrono::steady_clock::time_point (*gZp2DiagClock)() = &std::chrono::steady_clock::now;

namespace {

constexpr size_t kBigBuffer = size_t(1) << 20;
// Six files just cover the widest gap Watch looks for: the current run, four missing ones and the
// good one before them.
constexpr int kRingFiles = 6;
constexpr int kMaxWatchEvents = 40;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(gZp2DiagClock() - from).count();
}

// The one buffer a long-lived dump or ring file writes through; only one is open at a time.
char* BigBuffer() {
    static std::unique_ptr<char[]> buffer(new char[kBigBuffer]);
    return buffer.get();
}

FILE* OpenBuffered(const char* name) {
    FILE* f = std::fopen(name, "w");
    // setvbuf has to come before any output on the stream. The buffer is shared, so the previous
    // file must be closed before this one is written.
    if (f) std::setvbuf(f, BigBuffer(), _IOFBF, kBigBuffer);
    return f;
}

// Closing flushes the buffered lines of the last run. Clearing the pointer lets a run call this
// twice, as the watch ring does.
void CloseDump() {
    if (sZp2DlDump) std::fclose(sZp2DlDump);
    sZp2DlDump = nullptr;
}

struct DumpSetting {
    enum Kind { kOff, kAt, kLastTwo, kNth, kEvery } kind = kOff;
    double seconds = 0;
    long nth = 0;
};

// Examples: "t12.5" dumps the first run at or after 12.5 seconds, "a30" keeps the last two runs
// from 30 seconds on, "3" dumps the third run, and any negative number dumps every run. Zero, or
// text that gives no number, turns dumping off.
DumpSetting ReadDumpSetting() {
    DumpSetting d;
    const char* v = std::getenv("ZP2_DUMP_DL");
    if (!v || !*v) return d;
    if (v[0] == 't' || v[0] == 'a') {
        d.kind = v[0] == 't' ? DumpSetting::kAt : DumpSetting::kLastTwo;
        d.seconds = std::strtod(v + 1, nullptr);
        return d;
    }
    d.nth = std::strtol(v, nullptr, 10);
    d.kind = d.nth > 0 ? DumpSetting::kNth : d.nth < 0 ? DumpSetting::kEvery : DumpSetting::kOff;
    return d;
}

// Built on the first call of Zp2RunStartDiagnostics, so the seconds count from the first run and
// not from program start.
struct RunStart {
    DumpSetting dump = ReadDumpSetting();
    bool watch = std::getenv("ZP2_WATCH") != nullptr;
    std::chrono::steady_clock::time_point first = gZp2DiagClock();
    long runs = 0;  // counted from 1
    bool atDone = false;
    int watchFrame = 0;
};

// The console address if there is one, else the low 32 bits of the host pointer.
uint32_t N64Or(const void* p) {
    const uint32_t n64 = zp2_pc_to_n64(p);
    return n64 ? n64 : uint32_t(reinterpret_cast<uintptr_t>(p));
}

// Appends " %02X" for each byte.
void Bytes(FILE* f, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) std::fprintf(f, " %02X", p[i]);
}

// The setting is a console address in hex. The file is rewritten at each match, so it ends up
// holding the image as last seen.
void DumpTexture(const uint8_t* image) {
    static const char* const setting = std::getenv("ZP2_DUMP_TEX");
    static const uint32_t wanted = setting ? uint32_t(std::strtoul(setting, nullptr, 16)) : 0;
    if (!setting || zp2_pc_to_n64(image) != wanted) return;
    const size_t n = BoundedLength(image, 4096);
    if (FILE* f = std::fopen("tex_dump.bin", "wb")) {
        std::fwrite(image, 1, n, f);
        std::fclose(f);
    }
}

}  // namespace

// Has to be called before the run's first command. It closes the file of the run before, so a dump
// file holds everything logged from one call to the next.
void Zp2RunStartDiagnostics() {
    static RunStart s;
    CloseDump();
    ++s.runs;
    switch (s.dump.kind) {
        case DumpSetting::kAt:
            // The flag limits this to a single run; without it each later run would overwrite the
            // dump.
            if (!s.atDone && Seconds(s.first) >= s.dump.seconds) {
                s.atDone = true;
                sZp2DlDump = std::fopen("dl_dump.txt", "w");
            }
            break;
        case DumpSetting::kLastTwo:
            // The last dump is moved aside before a new one is opened, so when the program stops,
            // the run in progress, as far as it was flushed, and the one before it are both on
            // disk.
            if (Seconds(s.first) >= s.dump.seconds) {
                std::remove("dl_dump_prev.txt");
                std::rename("dl_dump.txt", "dl_dump_prev.txt");
                sZp2DlDump = OpenBuffered("dl_dump.txt");
            }
            break;
        case DumpSetting::kNth:
            if (s.runs == s.dump.nth) sZp2DlDump = std::fopen("dl_dump.txt", "w");
            break;
        case DumpSetting::kEvery:
            // Unbuffered, so that a crash leaves every line written so far.
            if ((sZp2DlDump = std::fopen("dl_dump.txt", "w"))) std::setvbuf(sZp2DlDump, nullptr, _IONBF, 0);
            break;
        case DumpSetting::kOff: break;
    }
    if (s.watch) {
        // With both switches set the ring wins. The dump opened above is closed before anything is
        // written to it, which also frees the shared buffer.
        CloseDump();
        char name[32];
        // Run 7 goes to dl_ring_1.txt. Watch finds files by the same arithmetic, so its own
        // counter must stay in step with this one.
        std::snprintf(name, sizeof name, "dl_ring_%d.txt", s.watchFrame % kRingFiles);
        if ((sZp2DlDump = OpenBuffered(name))) std::fprintf(sZp2DlDump, "frame %d\n", s.watchFrame);
        ++s.watchFrame;
    }
    // The triangle and matrix logs share the stream, so their lines fall between the commands that
    // caused them. They are set even when it is null, or they would keep a closed file.
    g_zp2_tri_log = sZp2DlDump;
    g_zp2_mtx_log = sZp2DlDump;
}

void Zp2DumpCommand(const F3DGfx* cmd, size_t depth) {
    FILE* f = sZp2DlDump;
    std::fprintf(f, "%*s%08X %08X\n", int(depth * 2), "", cmd->w0, cmd->w1);
    Interpreter* in = Interpreter::Current();
    switch (cmd->w0 >> 24) {
        case 0xDE: {
            // Commands are 8 bytes long, so a list address off that grid is worth a look at the
            // memory around it. The window is 96 bytes starting two rows before the target's own
            // row: for a target ending in 0x1234 it runs from 0x1210 to 0x126F.
            if (cmd->w1 % 8 == 0 || !in) break;
            const uintptr_t target = reinterpret_cast<uintptr_t>(in->SegAddr(cmd->w1));
            const uintptr_t start = (target & ~uintptr_t(15)) - 32;
            for (int row = 0; row < 6; ++row) {
                const auto* p = reinterpret_cast<const uint8_t*>(start + uintptr_t(row) * 16);
                // Next to the edge of a memory range the rows beyond it do not exist.
                if (!zp2_readable(p, 16)) continue;
                std::fprintf(f, "        %08X:", N64Or(p));
                Bytes(f, p, 16);
                std::fputc('\n', f);
            }
            break;
        }
        case 0xFD: {
            if (!in) break;
            const auto* image = static_cast<const uint8_t*>(in->SegAddr(cmd->w1));
            std::fprintf(f, "        img @N64 %08X:", N64Or(image));
            if (image) Bytes(f, image, BoundedLength(image, 16));
            std::fputc('\n', f);
            if (image) DumpTexture(image);
            break;
        }
        case 0x01: {
            const auto* v = in ? static_cast<const F3DVtx*>(in->SegAddr(cmd->w1)) : nullptr;
            std::fprintf(f, "        vtx @N64 %08X\n", v ? N64Or(v) : 0u);
            // Both vertices must fit in readable memory, otherwise neither is printed.
            if (!v || BoundedLength(v, 2 * sizeof(F3DVtx)) < 2 * sizeof(F3DVtx)) break;
            for (int i = 0; i < 2; ++i)
                std::fprintf(f, "        vtx %d %d %d f%04X st %d %d rgba %02X%02X%02X%02X\n", v[i].ob[0], v[i].ob[1],
                             v[i].ob[2], v[i].flag, v[i].tc[0], v[i].tc[1], v[i].cn[0], v[i].cn[1], v[i].cn[2],
                             v[i].cn[3]);
            break;
        }
        case 0xDA: {
            const auto* m = in ? static_cast<const MtxS*>(in->SegAddr(cmd->w1)) : nullptr;
            std::fprintf(f, "        mtx @N64 %08X:", m ? N64Or(m) : 0u);
            if (m && BoundedLength(m, sizeof(MtxS)) == sizeof(MtxS)) {
                for (int i = 0; i < 16; ++i) {
                    // Elements are 16.16 fixed point, with the integer halves in the first eight
                    // words and the fractions in the next eight. Two elements share a word, the
                    // even one in the high half. Only the integer half is signed: 0xFFFF with
                    // fraction 0x8000 is -1 + 0.5 = -0.5.
                    const uint32_t whole = uint32_t(m->m[i / 2]), frac = uint32_t(m->m[8 + i / 2]);
                    const int16_t integer = int16_t(i % 2 == 0 ? whole >> 16 : whole & 0xFFFF);
                    const uint16_t fraction = uint16_t(i % 2 == 0 ? frac >> 16 : frac & 0xFFFF);
                    std::fprintf(f, " %.3f", integer + fraction / 65536.0);
                }
            }
            std::fputc('\n', f);
            break;
        }
        default: break;
    }
}

namespace {

void Shoot(Interpreter& in) {
    static int first = -1, count = 0, step = 1;
    static int frame = -1;
    static bool read = false;
    if (!read) {
        read = true;
        // The form is first:count:step, so "100:3:10" saves frames 100, 110 and 120. Given only
        // the first number, count stays 0 and nothing is saved.
        if (const char* v = std::getenv("ZP2_SHOT")) std::sscanf(v, "%d:%d:%d", &first, &count, &step);
        if (step < 1) step = 1;
    }
    // Counted before any early return, so the number is that of the run, starting at 0, whether or
    // not shots are taken.
    ++frame;
    if (first < 0 || !in.mRendersToFb || frame < first || frame >= first + step * count || (frame - first) % step)
        return;
    const uint32_t w = in.mCurDimensions.width, h = in.mCurDimensions.height;
    int source = in.mGameFb;
    // A multisampled target is resolved into a second framebuffer first, and the pixels are read
    // from there.
    if (in.mMsaaLevel >= 2) {
        in.mRapi->ResolveMSAAColorBuffer(in.mGameFbResolved, in.mGameFb);
        source = in.mGameFbResolved;
    }
    std::vector<uint16_t> pixels(size_t(w) * h);
    in.mRapi->ReadFramebufferToCPU(source, w, h, pixels.data());
    const auto* counter = static_cast<const int32_t*>(zp2_n64_to_pc(0x80091E74u));
    char name[48];
    std::snprintf(name, sizeof name, "shot_%05d_t%d.raw", frame, counter ? *counter : -1);
    FILE* f = std::fopen(name, "wb");
    if (!f) return;
    // Width and height are written byte by byte, low byte first, so the file does not depend on
    // the host's byte order.
    const uint8_t header[8] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24),
                               uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24)};
    std::fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    // Pixels hold 5 bits each of red, green and blue from bit 15 down, and bit 0 is ignored.
    // Scaling by 255 / 31 takes 31 to 255 and 16 to 131.
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = uint8_t(((pixels[i] >> (11 - 5 * c)) & 31) * 255 / 31);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
}

void WriteAudit() {
    static long runs = 0;
    // Runs are counted only while the audit is on. Every 60th one rewrites both files from the
    // full tables, so at exit they may lag by up to 59 runs.
    if (!Zp2AuditOn() || ++runs % 60 != 0) return;
    if (FILE* f = std::fopen("zp2_audit_states.txt", "w")) {
        for (const auto& [text, s] : g_zp2_audit_states)
            std::fprintf(f, "%s | tris %llu tex %08X %08X cmd %08X\n", text.c_str(),
                         static_cast<unsigned long long>(s.triangles), s.tex0, s.tex1, s.command);
        std::fclose(f);
    }
    if (FILE* f = std::fopen("zp2_audit_data.txt", "w")) {
        for (const auto& [key, text] : g_zp2_audit_data) std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
    }
}

// Looks for things that were drawn steadily, went missing for one to four runs and came back, and
// saves the command dumps from before and during the gap. It runs once at the end of each run, so
// m is the number of the run just finished.
void Watch() {
    static const char* const setting = std::getenv("ZP2_WATCH");
    static int m = -1, events = 0;
    static bool started = false;
    static std::chrono::steady_clock::time_point firstEnd;
    if (!setting) return;
    ++m;
    if (!started) {
        started = true;
        firstEnd = gZp2DiagClock();
    }
    // All histories move on before this run's keys set bit 0, so a key that was not drawn is left
    // with a 0 there.
    for (auto& [key, history] : g_zp2_watch_hist) history <<= 1;
    for (const auto& [key, count] : g_zp2_watch_now) g_zp2_watch_hist[key] |= 1;
    g_zp2_watch_now.clear();
    struct Gap {
        uint32_t mask, pattern;
    };
    // Bit 0 is the current run. Each pattern wants the nearest one to four earlier runs clear and
    // the eight before those set. History 0x3FD, for example, has only bit 1 clear among its low
    // ten bits and matches gap 1. A key can match one pattern at most.
    static constexpr Gap kGaps[4] = {{0x3FE, 0x3FC}, {0x7FE, 0x7F8}, {0xFFE, 0xFF0}, {0x1FFE, 0x1FE0}};
    std::string line;
    int largest = 0;
    for (const auto& [key, history] : g_zp2_watch_hist) {
        if (!(history & 1)) continue;
        for (int g = 0; g < 4; ++g) {
            if ((history & kGaps[g].mask) != kGaps[g].pattern) continue;
            char item[24];
            std::snprintf(item, sizeof item, " %08X(gap %d)", key, g + 1);
            line += item;
            largest = std::max(largest, g + 1);
        }
    }
    // Nothing is saved in the first eight runs, after 40 events, or before the number of seconds
    // given in the setting has passed since the first run ended.
    if (line.empty() || m < 8 || events >= kMaxWatchEvents || Seconds(firstEnd) < std::strtod(setting, nullptr))
        return;
    char from[32], to[32];
    // The good run is the one before the longest gap, the bad one the run just before this. At run
    // 20 with a longest gap of 2, runs 18 and 19 lack the key, so run 17 (file 5) is the good one
    // and run 19 (file 1) the bad. Both files are already closed, unlike the current run's.
    std::snprintf(from, sizeof from, "dl_ring_%d.txt", ((m - largest - 1) % kRingFiles + kRingFiles) % kRingFiles);
    std::snprintf(to, sizeof to, "watch_%02d_good.txt", events);
    zp2_watch_copy(from, to);
    std::snprintf(from, sizeof from, "dl_ring_%d.txt", ((m - 1) % kRingFiles + kRingFiles) % kRingFiles);
    std::snprintf(to, sizeof to, "watch_%02d_bad.txt", events);
    zp2_watch_copy(from, to);
    if (FILE* f = std::fopen("watch_events.txt", "a")) {
        std::fprintf(f, "%02d frame %d: drawn again after missing:%s\n", events, m, line.c_str());
        std::fclose(f);
    }
    ++events;
}

}  // namespace

// Call once after each run, paired with Zp2RunStartDiagnostics; a skipped call would put Watch out
// of step with the ring files.
void Zp2RunEndDiagnostics(Interpreter& in) {
    Shoot(in);
    WriteAudit();
    Watch();
}

// The source is opened first, so a missing ring file leaves no empty copy behind.
void zp2_watch_copy(const char* from, const char* to) {
    FILE* in = std::fopen(from, "rb");
    if (!in) return;
    if (FILE* out = std::fopen(to, "wb")) {
        std::vector<char> block(32 * 1024);
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) std::fwrite(block.data(), 1, n, out);
        std::fclose(out);
    }
    std::fclose(in);
}

}  // namespace Fast

extern "C" void zp2_audit_note(uint32_t use, const void* address, uint32_t cmdN64, const char* text) {
    static const char* const kUses[6] = {"vertices", "matrix",  "display list",
                                         "texture",  "palette", "vertices (look byte-swapped)"};
    const uint32_t n64 = zp2_pc_to_n64(address);
    const uint32_t at = n64 ? n64 : uint32_t(reinterpret_cast<uintptr_t>(address));
    // The use fills the low 8 bits and the address sits above them: use 1 at 0x80001000 gives
    // 0x8000100001. One address used in two ways thus keeps two notes.
    const uint64_t key = uint64_t(use) | uint64_t(at) << 8;
    if (g_zp2_audit_data.count(key)) return;  // the first note wins
    char line[256];
    // Text that does not fit is cut off at 255 characters.
    std::snprintf(line, sizeof line, "%s %s %08X (cmd at %08X): %s", use < 6 ? kUses[use] : "?", n64 ? "N64" : "heap",
                  at, cmdN64, text ? text : "");
    g_zp2_audit_data.emplace(key, line);
}

namespace {

// Stack buffers and write(2) only: the crash handler may have stopped every other thread.
void WriteStackLine(uint32_t n64, const uint32_t* words) {
    static const char kDigits[] = "0123456789ABCDEF";
    char line[64] = "    called from N64 ";
    size_t n = std::strlen(line);
    auto hex = [&](uint32_t v) {
        // Always eight digits, leading zeros included, so a whole line is 48 characters and fits
        // the buffer.
        for (int shift = 28; shift >= 0; shift -= 4) line[n++] = kDigits[(v >> shift) & 15];
    };
    hex(n64);
    line[n++] = ':';
    line[n++] = ' ';
    hex(words[0]);
    line[n++] = ' ';
    hex(words[1]);
    line[n++] = '\n';
    ssize_t written = ::write(STDERR_FILENO, line, n);
    (void)written;
}

}  // namespace

extern "C" void zp2_print_gfx_stack(void) {
    // A copy: the main thread may still be moving the stack.
    Fast::F3DGfx* copy[Fast::GfxExecStack::kMaxDepth];
    const auto stack = Fast::g_exec_stack.commands();
    // Capped at the size of the copy, whatever depth is reported.
    const size_t depth = std::min(stack.size(), Fast::GfxExecStack::kMaxDepth);
    std::memcpy(copy, stack.data(), depth * sizeof copy[0]);
    // Goes from the end of the stack back to its start.
    for (size_t i = depth; i-- > 0;) {
        const Fast::F3DGfx* entry = copy[i];
        if (!entry) continue;
        uint32_t words[2] = {0, 0};
        // An entry that cannot be read still gets its line, with both words shown as zero, so a
        // bad pointer does not end the print.
        if (zp2_readable(entry, 8)) std::memcpy(words, entry, 8);
        WriteStackLine(zp2_pc_to_n64(entry), words);
    }
}
