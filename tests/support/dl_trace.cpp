/*
 * Follows a display list recursively and records its commands in the order they would run.
 * TraceList turns the start into a host word and hands it to a Walker, whose one trace and segment
 * table serve the nested lists too, so a segment set inside a sub-list still holds after it
 * returns. TraceLine formats through TracedCommand::Text() as the trace does, so expected and
 * traced text share one layout.
 */
#include "tests/support/dl_trace.h"

#include <cstdio>
#include <cstdlib>

#include "game/core/address.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/big_buffer.h"
#include "renderer/interpreter/interpreter.h"
#include "zp2_data.h"

namespace zp2test {

namespace {

constexpr int kMaxDepth = 10;
constexpr size_t kMaxCommands = 1000000;

// The whole range must lie in one segment or one buffer slot; a range spanning two neighbours
// fails. address + length is summed in 64 bits so that it cannot wrap.
bool InGameMemory(uint32_t address, uint32_t length) {
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        const uint64_t size = s.n64End - s.n64Start;
        if (address >= s.hostStart && address + uint64_t(length) <= s.hostStart + size) return true;
    }
    uintptr_t start = 0;
    size_t size = 0;
    return Zp2BigBufferSlotOf(address, &start, &size) && address + uint64_t(length) <= start + size;
}

// N64 addresses of direct-mapped RAM become host words; anything else is
// taken as a host word already. 0 when the N64 address has no memory.
uint32_t HostWord(uint32_t address) {
    if (address < 0x80000000u || address > 0x807FFFFFu) return address;
    void* p = zp2_n64_to_pc(address);
    return p ? GameWord(p) : 0;
}

const char* NameOf(uint32_t w0) {
    const char* name = Fast::GfxGetOpcodeName(int8_t(w0 >> 24));
    return name ? name : "?";
}

struct Walker {
    DlTrace trace;
    uint32_t segment[16] = {};
    bool segmentSet[16] = {};

    // The host word of a G_DL target in game memory, or 0.
    uint32_t Target(uint32_t w1) const {
        uint32_t at = w1;
        // A top byte of 0 to 15 means a segmented address: 0x06000120 becomes segment[6] + 0x120.
        // The sum may itself be an N64 address, hence HostWord afterwards.
        if (w1 >= 1 && w1 <= 0x0FFFFFFFu) {
            const uint32_t s = w1 >> 24;
            if (!segmentSet[s]) return 0;
            at = segment[s] + (w1 & 0xFFFFFF);
        }
        at = HostWord(at);
        return at != 0 && InGameMemory(at, 8) ? at : 0;
    }

    void Walk(uint32_t at, int depth) {
        for (;; at += 8) {
            // Tested before the command is read, since nothing has been written at the list
            // pointer yet. It holds at every depth.
            if (at == D_80173CC0) return;
            if (!InGameMemory(at, 8)) {
                std::fprintf(stderr, "TraceList: the list at depth %d runs out of game memory at %08X\n", depth, at);
                std::abort();
            }
            if (trace.commands.size() >= kMaxCommands) {
                std::fprintf(stderr, "TraceList: more than %zu commands; a list without an end?\n", kMaxCommands);
                std::abort();
            }
            const uint32_t* p = GamePtr<uint32_t>(at);
            TracedCommand c{at, depth, p[0], p[1], NameOf(p[0]), false};
            const uint8_t op = c.Opcode();
            if (op == 0xDB && (c.w0 >> 16 & 0xFF) == 6) {  // G_MW_SEGMENT
                // The low half is a byte offset into a table of 4-byte entries: 0xDB060018 gives
                // 0x18 / 4 = 6.
                const uint32_t s = (c.w0 & 0xFFFF) / 4 & 15;
                segment[s] = c.w1;
                segmentSet[s] = true;
            }
            if (op == 0xDF) {
                trace.commands.push_back(c);
                return;
            }
            if (op != 0xDE) {
                trace.commands.push_back(c);
                continue;
            }
            // At depth 10 a G_DL is recorded but not entered, which also bounds the recursion of a
            // list that calls itself.
            const uint32_t target = depth < kMaxDepth ? Target(c.w1) : 0;
            c.unresolved = target == 0;
            // Pushed before the recursion, so the call stands ahead of the commands it leads to.
            trace.commands.push_back(c);
            if (target != 0) Walk(target, depth + 1);
            // Nothing after a branch runs, followed or not.
            if ((c.w0 >> 16 & 0xFF) != 0) return;
        }
    }
};

}  // namespace

std::string TracedCommand::Text() const {
    char words[32];
    std::snprintf(words, sizeof(words), " %08X %08X", w0, w1);
    return std::string(size_t(depth) * 2, ' ') + name + words + (unresolved ? " unresolved" : "");
}

std::string DlTrace::Text() const {
    std::string out;
    for (const TracedCommand& c : commands) out += c.Text() + "\n";
    return out;
}

DlTrace TraceList(uint32_t start) {
    Walker w;
    w.Walk(HostWord(start), 0);
    return w.trace;
}

std::string TraceLine(int depth, uint32_t w0, uint32_t w1, bool unresolved) {
    return TracedCommand{0, depth, w0, w1, NameOf(w0), unresolved}.Text() + "\n";
}

}  // namespace zp2test
