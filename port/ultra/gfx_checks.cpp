/*
 * Follows the calls of a display list, either to report those into the area of the next frame's
 * sub-lists or to write their targets out as one log line. Both walks go through ForEachCall,
 * which decodes the two-word commands and hands each target to a visitor; the visitor reports or
 * logs it and may descend into the sub-list. Limits on commands and depth bound a walk even when a
 * damaged list calls itself. StaleCheck carries its report count from one run to the next, while
 * the log walk keeps no state.
 */
#include "port/ultra/gfx_checks.h"

#include <cstdio>

namespace {

// Whether the command at c can be read, checked once per 4 KiB page.
bool CommandReadable(const uint32_t* c, const uint32_t* list, const DlMemory& memory) {
    uintptr_t a = uintptr_t(c);
    // An offset below 8 means the first command that starts in a page. The list's first command is
    // checked as well, because a list may start in mid-page.
    if (c != list && (a & 0xFFF) >= 8) return true;
    return memory.readable(c, 8);
}

uint32_t Target(uint32_t word, const DlMemory& memory) {
    uint32_t n64 = memory.wordToN64(word);
    return n64 ? n64 : word;
}

// Calls visit(index, target) for each call in the list, in order, until the
// end command, a branch, an unreadable page or limit commands.
template <typename Visit>
void ForEachCall(const uint32_t* list, int limit, const DlMemory& memory, Visit&& visit) {
    for (int i = 0; i < limit; ++i) {
        const uint32_t* c = list + 2 * i;
        if (!CommandReadable(c, list, memory)) return;
        uint32_t op = c[0] >> 24;
        if (op == 0xDF) return;
        if (op != 0xDE) continue;
        visit(i, Target(c[1], memory));
        // The target was visited above, so a branch's list is still walked; what follows the
        // branch does not belong to this list.
        if (c[0] & 0x10000) return;  // a branch does not come back
    }
}

void LogWalk(const uint32_t* list, int depth, const DlMemory& memory, std::string& out) {
    ForEachCall(list, 40000, memory, [&](int, uint32_t t) {
        char text[16];
        int n = std::snprintf(text, sizeof text, " %08X", unsigned(t));
        out.append(text, size_t(n));
        // The target is already logged here, so one outside the 8 MiB range or too deep still
        // shows but is not entered.
        if (t >= 0x80000000 && t < 0x80800000 && depth < 8) {
            if (const uint32_t* sub = memory.n64ToHost(t)) LogWalk(sub, depth + 1, memory, out);
        }
    });
}

}  // namespace

void StaleCheck::Run(const uint32_t* list, uint32_t frame, uint32_t areaStart, const DlMemory& memory,
                     std::string& out) {
    Walk(list, 0, frame, areaStart, memory, out);
}

void StaleCheck::Walk(const uint32_t* list, int depth, uint32_t frame, uint32_t areaStart, const DlMemory& memory,
                      std::string& out) {
    ForEachCall(list, 20000, memory, [&](int i, uint32_t t) {
        // Subtracting avoids an overflow of areaStart plus the size. With areaStart 80200000 the
        // area ends at 8020E75F. A target inside it is not walked, even once the reports have run
        // out.
        if (t >= areaStart && t - areaStart < kZp2SubListArea) {
            if (reported_ < 30) {
                ++reported_;
                char text[160];
                int n = std::snprintf(text, sizeof text,
                                      "[zp2] stale call: frame %u, DE at %08X -> %08X (next frame's sub-lists from "
                                      "%08X):\n",
                                      unsigned(frame), unsigned(memory.cmdN64(list + 2 * i)), unsigned(t),
                                      unsigned(areaStart));
                out.append(text, size_t(n));
                // Prints the call and up to eight commands before it: commands 2 to 10 for i = 10,
                // and 0 to 3 for i = 3.
                for (int k = i >= 8 ? i - 8 : 0; k <= i; ++k) {
                    n = std::snprintf(text, sizeof text, "    %08X %08X\n", unsigned(list[2 * k]),
                                      unsigned(list[2 * k + 1]));
                    out.append(text, size_t(n));
                }
            }
        } else if (t >= 0x80000000 && t < 0x80400000 && depth < 5) {
            if (const uint32_t* sub = memory.n64ToHost(t)) Walk(sub, depth + 1, frame, areaStart, memory, out);
        }
    });
}

std::string Zp2DlLogLine(const uint32_t* list, uint32_t frame, const DlMemory& memory) {
    std::string out = std::to_string(frame) + ":";
    LogWalk(list, 0, memory, out);
    return out;
}
