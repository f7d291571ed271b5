// An interpreter on the recording back end that runs lists placed in game
// memory, with identity matrices, a plain run and F3DEX2 selected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/display_lists.h"
#include "tests/support/recording_gfx.h"

namespace zp2test {

class HandlersFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kList = 0x80410000;
    static constexpr uint32_t kData = 0x80420000;

    void SetUp() override;
    void TearDown() override;

    static DisplayList List() { return DisplayList(kHostOrder); }
    // Runs the list with an end added, placed at kList; the steps taken.
    size_t Run(DisplayList list);
    // Loaded vertex i at clip-space x, y (w 1, white).
    void Vtx(int i, float x, float y);
    // The x of every vertex drawn so far, in order (pending ones flushed first).
    std::vector<float> DrawnX();
    size_t Count(const std::string& prefix) const;
    // The call lines starting with one of the prefixes, in order.
    std::vector<std::string> Lines(const std::vector<std::string>& prefixes) const;

    RecordingRenderingAPI rec;
    Fast::Interpreter in;
};

}  // namespace zp2test
