#include "tools/tablegen/tablegen.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace tablegen {
namespace {

constexpr uint32_t kN64Lo = 0x80000000u;
constexpr uint32_t kN64Hi = 0x80800000u;
constexpr uint64_t kPage = 4096;

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    throw InputError(file + ":" + std::to_string(line) + ": " + what);
}

std::string Hex(uint64_t v, int digits = 8) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*" PRIX64, digits, v);
    return buf;
}

// Splits a file into (line number, fields) with '#' comments and blank lines dropped.
std::vector<std::pair<int, std::vector<std::string>>> Rows(const std::string& text) {
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (!f.empty()) rows.emplace_back(n, std::move(f));
    }
    return rows;
}

bool ParseNumber(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoull(s, &used, 0);
    } catch (...) {
        return false;
    }
    return used == s.size() && s[0] != '-';
}

uint64_t Number(const std::string& s, const std::string& file, int line, const char* what,
                uint64_t max = UINT64_MAX) {
    uint64_t v = 0;
    if (!ParseNumber(s, v)) Fail(file, line, std::string("bad ") + what + " '" + s + "'");
    if (v > max) Fail(file, line, std::string(what) + " " + s + " is too large");
    return v;
}

// "D_" or "func_" followed by eight upper-case hex digits; gives the address.
bool AddressName(const std::string& name, const std::string& prefix, uint32_t& addr) {
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return false;
    uint32_t v = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        char c = name[i];
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    addr = v;
    return true;
}

uint32_t KindOfLetter(char c) {
    switch (c) {
        case 'u': return kUntyped;
        case 'b': return kBytes;
        case 'h': return kHalf;
        case 'w': return kWord;
        case 'd': return kDouble;
        case 'p': return kPointer;
        default: return UINT32_MAX;
    }
}

uint32_t Alignment(uint32_t kind) { return kind == kUntyped || kind == kBytes ? 1 : KindSize(kind); }

const Segment* SegmentOf(const Input& in, uint32_t a) {
    for (const Segment& s : in.segs)
        if (a >= s.n64Start && a < s.n64End) return &s;
    return nullptr;
}

struct Section {
    std::string name;
    uint64_t base = 0;
    uint64_t end = 0;
};

std::vector<Section> Sections(const Input& in) {
    std::vector<Section> out;
    for (bool rom : {true, false}) {
        Section sec{rom ? "zp2_static" : "zp2_zero", UINT64_MAX, 0};
        for (const Segment& s : in.segs) {
            if (s.romFilled != rom) continue;
            sec.base = std::min(sec.base, s.hostStart / kPage * kPage);
            sec.end = std::max(sec.end, (s.HostOf(s.n64End) + kPage - 1) / kPage * kPage);
        }
        if (sec.end) out.push_back(sec);
    }
    std::sort(out.begin(), out.end(), [](const Section& a, const Section& b) { return a.base < b.base; });
    return out;
}

}  // namespace

uint32_t KindSize(uint32_t kind) {
    switch (kind) {
        case kHalf: return 2;
        case kWord: case kPointer: return 4;
        case kDouble: return 8;
        default: return 1;
    }
}

std::vector<Segment> ParseSegments(const std::string& text, const std::string& file) {
    std::vector<Segment> segs;
    for (auto& [line, f] : Rows(text)) {
        if (f.size() < 4) Fail(file, line, "expected: n64_start n64_end host_start rom|zero [holds]");
        Segment s;
        s.line = line;
        s.n64Start = uint32_t(Number(f[0], file, line, "N64 start", UINT32_MAX));
        s.n64End = uint32_t(Number(f[1], file, line, "N64 end", UINT32_MAX));
        s.hostStart = Number(f[2], file, line, "host start");
        if (f[3] != "rom" && f[3] != "zero") Fail(file, line, "fill must be 'rom' or 'zero', not '" + f[3] + "'");
        s.romFilled = f[3] == "rom";
        for (size_t i = 4; i < f.size(); ++i) s.holds += (i > 4 ? " " : "") + f[i];
        if (s.n64End <= s.n64Start) Fail(file, line, "segment ends before it starts");
        if (s.hostStart % kPage != s.n64Start % kPage)
            Fail(file, line, "host start " + Hex(s.hostStart) + " does not keep the page offset of " + Hex(s.n64Start));
        if (s.HostOf(s.n64End) > (uint64_t(1) << 32)) Fail(file, line, "segment does not end below 4 GB");
        segs.push_back(s);
    }
    return segs;
}

std::vector<Symbol> ParseSymbols(const std::string& text, const std::string& file) {
    std::vector<Symbol> syms;
    for (auto& [line, f] : Rows(text)) {
        if (f.size() != 5) Fail(file, line, "expected: address name type count layout");
        Symbol s;
        s.line = line;
        s.address = uint32_t(Number(f[0], file, line, "address", UINT32_MAX));
        s.name = f[1];
        s.type = f[2];
        uint32_t named = 0;
        if (!AddressName(s.name, "D_", named) || named != s.address)
            Fail(file, line, "name '" + s.name + "' must be D_ and the address " + Hex(s.address).substr(2));
        std::string count = f[3];
        if (count.size() > 2 && count.front() == '[' && count.back() == ']') {
            s.array = true;
            count = count.substr(1, count.size() - 2);
        }
        s.count = uint32_t(Number(count, file, line, "count", UINT32_MAX));
        if (s.count == 0) Fail(file, line, "count must be at least 1");
        if (s.count > 1) s.array = true;
        uint64_t elementSize = 0;
        std::istringstream items(f[4]);
        for (std::string item; std::getline(items, item, ',');) {
            LayoutItem li;
            li.kind = item.empty() ? UINT32_MAX : KindOfLetter(item[0]);
            if (li.kind == UINT32_MAX) Fail(file, line, "bad layout item '" + item + "' (use u, b, h, w, d or p)");
            if (item.size() > 1) {
                if (item[1] != '*') Fail(file, line, "bad layout item '" + item + "'");
                li.count = uint32_t(Number(item.substr(2), file, line, "layout count", UINT32_MAX));
                if (li.count == 0) Fail(file, line, "layout count must be at least 1");
            }
            if (elementSize % Alignment(li.kind) != 0)
                Fail(file, line, "layout item '" + item + "' is not aligned within the element");
            elementSize += uint64_t(li.count) * KindSize(li.kind);
            s.layout.push_back(li);
        }
        if (s.layout.empty()) Fail(file, line, "empty layout");
        uint64_t size = elementSize * s.count;
        if (size > 0x800000) Fail(file, line, s.name + " is larger than N64 memory");
        s.size = uint32_t(size);
        syms.push_back(std::move(s));
    }
    return syms;
}

std::vector<Function> ParseFunctions(const std::string& text, const std::string& file) {
    std::vector<Function> funcs;
    for (auto& [line, f] : Rows(text)) {
        if (f.size() != 1) Fail(file, line, "expected one function name");
        Function fn{0, f[0]};
        if (!AddressName(fn.name, "func_", fn.address))
            Fail(file, line, "name '" + fn.name + "' must be func_ and eight upper-case hex digits");
        if (fn.address < kN64Lo || fn.address >= kN64Hi)
            Fail(file, line, fn.name + " is not an address in N64 memory");
        funcs.push_back(fn);
    }
    return funcs;
}

void Validate(Input& in) {
    const std::string& segFile = in.segFile;
    if (in.segs.empty()) Fail(segFile, 0, "no segments");
    for (size_t i = 0; i < in.segs.size(); ++i)
        for (size_t j = i + 1; j < in.segs.size(); ++j) {
            const Segment& a = in.segs[i];
            const Segment& b = in.segs[j];
            if (a.n64Start < b.n64End && b.n64Start < a.n64End)
                Fail(segFile, b.line, "segments " + Hex(a.n64Start) + " and " + Hex(b.n64Start) + " overlap");
            if (a.hostStart < b.HostOf(b.n64End) && b.hostStart < a.HostOf(a.n64End))
                Fail(segFile, b.line, "host ranges of segments " + Hex(a.n64Start) + " and " + Hex(b.n64Start) + " overlap");
        }
    auto sections = Sections(in);
    for (size_t i = 1; i < sections.size(); ++i)
        if (sections[i].base < sections[i - 1].end)
            Fail(segFile, 0, "the ROM-filled and zero-filled sections share a page");

    const Symbol* prev = nullptr;
    for (const Symbol& s : in.syms) {
        if (prev && s.address <= prev->address)
            Fail(in.symFile, s.line, s.name + " is not sorted (it follows " + prev->name + ")");
        if (prev && uint64_t(prev->address) + prev->size > s.address)
            Fail(in.symFile, s.line, s.name + " overlaps " + prev->name);
        const Segment* seg = SegmentOf(in, s.address);
        if (!seg) Fail(in.symFile, s.line, s.name + " lies outside every segment");
        if (!seg->Holds(s.address, s.size)) Fail(in.symFile, s.line, s.name + " runs past the end of its segment");
        for (const LayoutItem& li : s.layout)
            if (s.address % Alignment(li.kind) != 0) Fail(in.symFile, s.line, s.name + " is misaligned for its layout");
        prev = &s;
    }

    std::sort(in.funcs.begin(), in.funcs.end(),
              [](const Function& a, const Function& b) { return a.address < b.address; });
    in.funcs.erase(std::unique(in.funcs.begin(), in.funcs.end(),
                               [](const Function& a, const Function& b) { return a.address == b.address; }),
                   in.funcs.end());
}

std::vector<OpRow> BuildOps(const Input& in) {
    // Typed rows from the symbols, in address order.
    std::vector<OpRow> typed;
    for (const Symbol& s : in.syms) {
        const Segment* seg = SegmentOf(in, s.address);
        if (!seg->romFilled) continue;
        uint32_t at = s.address;
        for (uint32_t e = 0; e < s.count; ++e)
            for (const LayoutItem& li : s.layout) {
                typed.push_back({seg->HostOf(at), at, li.kind, li.count});
                at += li.count * KindSize(li.kind);
            }
    }
    // Gaps in each ROM-filled segment become untyped rows, so the whole range is copied.
    std::vector<const Segment*> rom;
    for (const Segment& s : in.segs)
        if (s.romFilled) rom.push_back(&s);
    std::sort(rom.begin(), rom.end(), [](auto a, auto b) { return a->n64Start < b->n64Start; });
    std::vector<OpRow> all;
    size_t t = 0;
    for (const Segment* seg : rom) {
        uint32_t cursor = seg->n64Start;
        for (; t < typed.size() && typed[t].n64 < seg->n64End; ++t) {
            if (typed[t].n64 > cursor) all.push_back({seg->HostOf(cursor), cursor, kUntyped, typed[t].n64 - cursor});
            all.push_back(typed[t]);
            cursor = typed[t].n64 + typed[t].Bytes();
        }
        if (cursor < seg->n64End) all.push_back({seg->HostOf(cursor), cursor, kUntyped, seg->n64End - cursor});
    }
    // Merge neighbours of one kind, never across a segment boundary.
    std::vector<OpRow> merged;
    for (const OpRow& r : all) {
        if (!merged.empty()) {
            OpRow& last = merged.back();
            if (last.kind == r.kind && last.n64 + last.Bytes() == r.n64 && SegmentOf(in, last.n64) == SegmentOf(in, r.n64)) {
                last.count += r.count;
                continue;
            }
        }
        merged.push_back(r);
    }
    return merged;
}

std::string EmitAssembly(const Input& in, const std::vector<OpRow>& ops) {
    std::ostringstream o;
    o << "# Generated by zp2_tablegen; do not edit.\n";
    o << "\t.section .rodata.zp2_tables,\"a\",@progbits\n\t.balign 8\n";
    auto table = [&](const char* name, const char* count, size_t n) {
        o << "\t.globl " << count << "\n\t.type " << count << ",@object\n\t.size " << count << ",4\n"
          << count << ":\n\t.long " << n << "\n\t.balign 8\n";
        o << "\t.globl " << name << "\n\t.type " << name << ",@object\n" << name << ":\n";
    };
    table("zp2_data_segs", "zp2_data_seg_count", in.segs.size());
    for (const Segment& s : in.segs)
        o << "\t.long " << Hex(s.n64Start) << ", " << Hex(s.n64End) << "\n\t.quad " << Hex(s.hostStart) << "\n";
    table("zp2_data_funcs", "zp2_data_func_count", in.funcs.size());
    for (const Function& f : in.funcs) o << "\t.long " << Hex(f.address) << ", 0\n\t.quad " << f.name << "\n";
    table("zp2_data_ops", "zp2_data_op_count", ops.size());
    for (const OpRow& r : ops)
        o << "\t.quad " << Hex(r.host) << "\n\t.long " << Hex(r.n64) << ", " << r.kind << ", " << r.count << ", 0\n";
    table("zp2_data_labels", "zp2_data_label_count", in.syms.size());
    for (const Symbol& s : in.syms)
        o << "\t.quad " << Hex(s.address) << ", " << Hex(SegmentOf(in, s.address)->HostOf(s.address)) << "\n\t.long "
          << s.size << ", " << s.size << "\n";

    // Game memory: the data symbols at their fixed offsets in zero-filled sections.
    for (const Section& sec : Sections(in)) {
        std::vector<std::pair<uint64_t, const Symbol*>> placed;
        for (const Symbol& s : in.syms) {
            uint64_t host = SegmentOf(in, s.address)->HostOf(s.address);
            if (host >= sec.base && host < sec.end) placed.emplace_back(host, &s);
        }
        std::sort(placed.begin(), placed.end());
        o << "\n\t.section " << sec.name << ",\"aw\",@nobits\n";
        for (auto& [host, s] : placed)
            o << "\t.org " << Hex(host - sec.base) << "\n\t.globl " << s->name << "\n\t.type " << s->name
              << ",@object\n\t.size " << s->name << "," << s->size << "\n" << s->name << ":\n";
        o << "\t.org " << Hex(sec.end - sec.base) << "\n";
    }

    // Every listed function starts as a weak stub that reports itself once;
    // the game's own definition replaces it at link time.
    o << "\n\t.text\n";
    for (const Function& f : in.funcs)
        o << "\t.weak " << f.name << "\n\t.type " << f.name << ",@function\n\t.p2align 4\n" << f.name << ":\n"
          << "\tleaq .Lname_" << f.name << "(%rip), %rdi\n\tmovl $" << Hex(f.address) << ", %esi\n"
          << "\tleaq .Lonce_" << f.name << "(%rip), %rdx\n\tjmp zp2_unimplemented_once\n\t.size " << f.name
          << ", .-" << f.name << "\n";
    o << "\n\t.section .rodata.zp2_names,\"a\",@progbits\n";
    for (const Function& f : in.funcs) o << ".Lname_" << f.name << ":\n\t.asciz \"" << f.name << "\"\n";
    o << "\n\t.bss\n";
    for (const Function& f : in.funcs) o << ".Lonce_" << f.name << ":\n\t.zero 1\n";
    o << "\n\t.section .note.GNU-stack,\"\",@progbits\n";
    return o.str();
}

std::string EmitHeader(const Input& in, const std::string& typesHeader) {
    std::ostringstream o;
    o << "// Generated by zp2_tablegen; do not edit.\n// The game's data symbols, placed at their fixed addresses.\n";
    o << "#pragma once\n#include \"" << typesHeader << "\"\n\nextern \"C\" {\n";
    for (const Symbol& s : in.syms) {
        o << "extern " << s.type << " " << s.name;
        if (s.array) o << "[" << s.count << "]";
        o << ";\n";
    }
    o << "}\n\n";
    for (const Symbol& s : in.syms)
        o << "static_assert(sizeof(" << s.name << ") == " << s.size << ", \"" << s.name
          << ": type and layout disagree\");\n";
    return o.str();
}

std::string EmitLinkerScript(const Input& in, const std::string& gameObjects) {
    std::ostringstream o;
    o << "/* Generated by zp2_tablegen; do not edit. */\n";
    // Only the plain code sections of game objects: inline and template copies
    // (their own COMDAT sections) stay out, so host code never looks like game code.
    o << "SECTIONS\n{\n  zp2_game_code : {\n    PROVIDE(__start_zp2_game_code = .);\n    " << gameObjects
      << "(.text .text.hot .text.unlikely .text.startup)\n    PROVIDE(__stop_zp2_game_code = .);\n  }\n}\n"
      << "INSERT AFTER .text;\n\n";
    o << "SECTIONS\n{\n";
    for (const Section& sec : Sections(in))
        o << "  " << sec.name << " " << Hex(sec.base) << " (NOLOAD) : { *(" << sec.name << ") }\n";
    o << "  PROVIDE(zp2_image_end = .);\n}\nINSERT AFTER .bss;\n";
    return o.str();
}

}  // namespace tablegen
