// What a frame tells of bad lists: an address without memory once per kind,
// and the kit's lines once per call site with their count.
#include "renderer/interpreter/frame_lines.h"

#include <vector>

#include "port/log/log.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {

// The kinds told about this frame, one bit each.
uint32_t sToldKinds = 0;

struct KeptLine {
    const void* site;
    spdlog::level::level_enum level;
    std::string text;
    uint64_t count;
};
// Few call sites can fire at all, so a short list searched in order does.
std::vector<KeptLine> sKept;

}  // namespace

void WarnNoMemory(AddrKind kind, uint32_t word) {
    const uint32_t bit = 1u << unsigned(kind);
    if (sToldKinds & bit) return;
    sToldKinds |= bit;
    zp2_log("[zp2] display list address %08X (segment %u) has no memory\n", word, word >> 24);
}

const void* KnownOrScratch(const void* p, size_t length, AddrKind kind, uint32_t word) {
    if (!p || InKnownMemory(p, length)) return p;
    WarnNoMemory(kind, word);
    return ScratchArea();
}

bool FrameLineRepeated(const void* site) {
    for (KeptLine& k : sKept) {
        if (k.site == site) {
            ++k.count;
            return true;
        }
    }
    return false;
}

void FrameLineKeep(const void* site, spdlog::level::level_enum level, std::string text) {
    sKept.push_back({site, level, std::move(text), 1});
}

void BeginListFrame() { sToldKinds = 0; }

void EndListFrame() {
    for (const KeptLine& k : sKept) {
        if (k.count == 1) spdlog::log(k.level, "{}", k.text);
        else spdlog::log(k.level, "{} (x{} this frame)", k.text, k.count);
    }
    sKept.clear();
    sToldKinds = 0;
}

}  // namespace Fast
