// zp2_tablegen: build-time generator of the game's memory tables.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/tablegen/tablegen.h"

namespace {

// Failure to open is thrown as InputError, so main reports it like a fault in the input's content.
std::string ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw tablegen::InputError(std::string(path) + ": cannot be read");
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The inner block closes the reading stream before the same path is opened again and truncated. A
// file that doesn't exist yet fails the comparison and is written.
void WriteIfChanged(const char* path, const std::string& text) {
    {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        if (f && (s << f.rdbuf(), s.str() == text)) return;  // keep the timestamp: no needless rebuild
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Flushing here brings out a failed open or a full disk while it can still be reported; the
    // destructor would drop the error.
    if (!f.flush()) throw tablegen::InputError(std::string(path) + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr,
                     "usage: zp2_tablegen SEGMENTS SYMBOLS FUNCTIONS TYPES_HEADER GAME_OBJECTS "
                     "OUT_ASM OUT_HEADER OUT_LDSCRIPT\n");
        return 2;
    }
    try {
        tablegen::Input in;
        in.segs = tablegen::ParseSegments(ReadFile(argv[1]), argv[1]);
        in.syms = tablegen::ParseSymbols(ReadFile(argv[2]), argv[2]);
        in.funcs = tablegen::ParseFunctions(ReadFile(argv[3]), argv[3]);
        // Validate starts its messages with these names, so they must be set before it runs.
        in.segFile = argv[1];
        in.symFile = argv[2];
        tablegen::Validate(in);
        auto ops = tablegen::BuildOps(in);
        // Nothing is written until all three inputs have passed, so a refused input leaves earlier
        // outputs as they were.
        WriteIfChanged(argv[6], tablegen::EmitAssembly(in, ops));
        WriteIfChanged(argv[7], tablegen::EmitHeader(in, argv[4]));
        WriteIfChanged(argv[8], tablegen::EmitLinkerScript(in, argv[5]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zp2_tablegen: error: %s\n", e.what());
        return 1;
    }
    return 0;
}
