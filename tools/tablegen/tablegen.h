// Turns the game's data and function lists into the tables, section layout and
// declarations the runtime is linked with.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tablegen {

// A mistake in the input, with the file and line it came from.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Segment {
    uint32_t n64Start = 0;
    uint32_t n64End = 0;   // exclusive
    uint64_t hostStart = 0;
    bool romFilled = false;  // filled from the ROM (else zero-filled)
    std::string holds;
    int line = 0;
    uint64_t HostOf(uint32_t a) const { return hostStart + (a - n64Start); }
    bool Holds(uint32_t a, uint64_t len) const { return a >= n64Start && uint64_t(a) + len <= n64End; }
};

// Element kinds of the typed copy.
enum Kind : uint32_t { kUntyped = 0, kBytes = 1, kHalf = 2, kWord = 4, kDouble = 8, kPointer = 9 };
uint32_t KindSize(uint32_t kind);

struct LayoutItem {
    uint32_t kind = kBytes;
    uint32_t count = 1;
};

struct Symbol {
    uint32_t address = 0;
    std::string name;
    std::string type;
    uint32_t count = 1;               // elements; 1 means a plain object
    bool array = false;
    std::vector<LayoutItem> layout;   // one element
    uint32_t size = 0;                // bytes, all elements
    int line = 0;
};

struct Function {
    uint32_t address = 0;
    std::string name;
};

struct OpRow {
    uint64_t host = 0;
    uint32_t n64 = 0;
    uint32_t kind = 0;
    uint32_t count = 0;
    uint32_t Bytes() const { return count * KindSize(kind); }
};

struct Input {
    std::vector<Segment> segs;
    std::vector<Symbol> syms;
    std::vector<Function> funcs;
    std::string segFile = "segments", symFile = "symbols";
};

std::vector<Segment> ParseSegments(const std::string& text, const std::string& file);
std::vector<Symbol> ParseSymbols(const std::string& text, const std::string& file);
std::vector<Function> ParseFunctions(const std::string& text, const std::string& file);

// Checks the input as a whole and fills in derived values; throws InputError.
void Validate(Input& in);

// The typed-copy rows: symbol layouts expanded and merged, every gap in the
// ROM-filled rows covered by untyped rows, split at row boundaries.
std::vector<OpRow> BuildOps(const Input& in);

std::string EmitAssembly(const Input& in, const std::vector<OpRow>& ops);
std::string EmitHeader(const Input& in, const std::string& typesHeader);
std::string EmitLinkerScript(const Input& in, const std::string& gameObjects);

}  // namespace tablegen
