/*
 * Copies the word pairs between a remembered position and the current list pointer, leaving the
 * list untouched.
 */
#include "tests/support/dl_reader.h"

#include <cstdio>
#include <cstdlib>

#include "game/core/address.h"
#include "zp2_data.h"

namespace zp2test {

std::vector<DlCommand> AppendedCommands(uint32_t start) {
    const uint32_t end = D_80173CC0;
    // Equal pointers pass and give an empty vector.
    if (end < start || (end - start) % 8 != 0) {
        std::fprintf(stderr, "AppendedCommands: list pointer %08X is not whole commands after %08X\n", end, start);
        std::abort();
    }
    std::vector<DlCommand> out;
    for (const uint32_t* p = GamePtr<uint32_t>(start); p != GamePtr<uint32_t>(end); p += 2) out.push_back({p[0], p[1]});
    return out;
}

}  // namespace zp2test
