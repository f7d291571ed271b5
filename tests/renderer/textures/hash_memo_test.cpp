// The per-slot hash memo on its own: what it keeps, what clearing forgets,
// and that a cleared memo refills without losing or mixing up entries.
#include <gtest/gtest.h>

#include <cstdint>

#include "renderer/interpreter/texture_cache.h"

namespace {

using Fast::Zp2HashMemo;
using Fast::Zp2HashMemoKey;

const uint8_t kBytes[4096] = {};

Zp2HashMemoKey Key(int i) { return {kBytes + (i % 512) * 8, uint32_t(32 + i / 512)}; }

TEST(HashMemo, KeepsEveryHashThroughGrowthAndForgetsThemWhenCleared) {
    Zp2HashMemo memo;
    EXPECT_EQ(memo.find(Key(0)), memo.end());
    for (int i = 0; i < 700; ++i) EXPECT_TRUE(memo.emplace(Key(i), uint64_t(i) * 3 + 1).second);
    EXPECT_EQ(memo.size(), 700u);
    for (int i = 0; i < 700; ++i) {
        const auto found = memo.find(Key(i));
        ASSERT_NE(found, memo.end()) << i;
        EXPECT_EQ(found->second, uint64_t(i) * 3 + 1);
    }
    // The first hash of a key stays, as with the map the memo replaced.
    EXPECT_FALSE(memo.emplace(Key(5), 99).second);
    EXPECT_EQ(memo.find(Key(5))->second, 16u);
    // Same address, other size: another key.
    EXPECT_EQ(memo.find({Key(1).addr, 999}), memo.end());

    memo.clear();
    EXPECT_EQ(memo.size(), 0u);
    for (int i = 0; i < 700; ++i) EXPECT_EQ(memo.find(Key(i)), memo.end()) << i;
    // Refilled with other hashes, it answers only the new ones.
    for (int i = 0; i < 300; i += 2) memo.emplace(Key(i), uint64_t(i) + 7);
    for (int i = 0; i < 300; ++i) {
        const auto found = memo.find(Key(i));
        if (i % 2) {
            EXPECT_EQ(found, memo.end()) << i;
        } else {
            ASSERT_NE(found, memo.end()) << i;
            EXPECT_EQ(found->second, uint64_t(i) + 7);
        }
    }
}

}  // namespace
