// Reading back what game code appended to the main display list: the 8-byte
// commands from a start address up to the list pointer D_80173CC0.
//
//   const uint32_t start = D_80173CC0;
//   func_80052C88(0, 0, 0);
//   auto cmds = zp2test::AppendedCommands(start);
//   EXPECT_EQ(cmds[0].Opcode(), 0xE7);
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

struct DlCommand {
    uint32_t w0;
    uint32_t w1;
    uint8_t Opcode() const { return uint8_t(w0 >> 24); }
    bool operator==(const DlCommand&) const = default;
};

// The commands from start (a host address word) up to D_80173CC0. Aborts the
// test program when the pointer lies before start or not a whole number of
// commands after it.
std::vector<DlCommand> AppendedCommands(uint32_t start);

}  // namespace zp2test
