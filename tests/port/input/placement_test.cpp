// Who drives whom, from connected pads, remembered keys and the keyboard player.
#include "port/input/placement.h"

#include <gtest/gtest.h>

namespace {

using zp2input::PadIdentity;
using zp2input::PadPlayer;
using zp2input::PlacePads;

// Runs PlacePads over a table of situations and checks which player each connected pad ends up
// driving and how many players there are. Each row gives the connected pads, the key remembered
// for each player, the keyboard's player and the pairs in force before the call. Pad builds its
// keys with the real PadKey, so the table also relies on the key format that the last test pins
// down.
const std::string kModelA = "03000000c82d00001930000011010000";
const std::string kModelX = "030000005e0400008e02000010010000";

PadIdentity Pad(int32_t id, const std::string& model, const std::string& serial = "", bool xbox = false) {
    // The path is left empty, so two pads of one model without serials share the same key and only
    // their ids tell them apart.
    return {id, zp2input::PadKey(model, serial, ""), model, xbox};
}

// Players count from 0, both in kb and as the index into remembered. A pair is {pad id, player},
// with -1 for a pad that drives nobody. The pairs in want stand in ascending id order, whatever
// the order of pads. The expected players is one more than the highest player driven by a pad or
// the keyboard: kb 2 with a pad on player 0 gives 3.
struct Case {
    const char* name;
    std::vector<PadIdentity> pads;
    std::array<std::string, 4> remembered;
    int kb;
    std::vector<PadPlayer> current;
    std::vector<PadPlayer> want;
    int players;
};

TEST(PlacePads, Table) {
    // Spelled out by hand, these must equal what PadKey returns for serials "1" and "2", or the
    // rows on remembered units would no longer match.
    const std::string a1 = kModelA + "/s:1", a2 = kModelA + "/s:2";
    // A pair in current whose pad is still connected is kept, even at -1. For the rest an exact
    // key wins over a model match: unit 2 goes to player 2, who remembers a2, although player 1
    // comes earlier with a1 of the same model.
    const Case cases[] = {
        {"no pad", {}, {}, 0, {}, {}, 1},
        {"first pad takes player 0 beside the keyboard", {Pad(5, kModelA)}, {}, 0, {}, {{5, 0}}, 1},
        {"second unremembered pad drives nobody", {Pad(5, kModelA), Pad(6, kModelA)}, {}, 0, {{5, 0}},
         {{5, 0}, {6, -1}}, 1},
        {"two new pads at once: the lower id takes player 0", {Pad(7, kModelA), Pad(3, kModelA)}, {}, 0, {},
         {{3, 0}, {7, -1}}, 1},
        {"remembered for player 2 returns there", {Pad(5, kModelA), Pad(6, kModelA, "1")}, {"", "", a1, ""}, 0,
         {{5, 0}}, {{5, 0}, {6, 2}}, 3},
        {"not where the keyboard plays", {Pad(5, kModelA), Pad(6, kModelA, "1")}, {"", "", a1, ""}, 2, {{5, 0}},
         {{5, 0}, {6, -1}}, 3},
        {"not where player 2 has a pad", {Pad(5, kModelA), Pad(6, kModelA, "1"), Pad(9, kModelA, "9")},
         {"", "", a1, ""}, 0, {{5, 0}, {9, 2}}, {{5, 0}, {6, -1}, {9, 2}}, 3},
        {"remembered for the keyboard's player 0 still goes there", {Pad(6, kModelA, "1")}, {a1, "", "", ""}, 0, {},
         {{6, 0}}, 1},
        {"remembered for player 2 but player 0 has none: stays off 0", {Pad(6, kModelA, "1")}, {"", "", a1, ""}, 0,
         {}, {{6, 2}}, 3},
        {"kb on 2 pushes a pad remembered there to player 0", {Pad(6, kModelA, "1")}, {"", "", a1, ""}, 2, {},
         {{6, 0}}, 3},
        {"another unit of the model takes the absent unit's player", {Pad(5, kModelX), Pad(6, kModelA, "2")},
         {"", a1, "", ""}, 0, {{5, 0}}, {{5, 0}, {6, 1}}, 2},
        {"the first player whose unit of the model is absent", {Pad(6, kModelA, "3")},
         {a1, "", kModelA + "/s:9", ""}, 0, {}, {{6, 0}}, 1},
        {"not while the remembered unit is connected", {Pad(5, kModelA, "1"), Pad(6, kModelA, "2")},
         {"", a1, "", ""}, 0, {{5, 1}}, {{5, 1}, {6, 0}}, 2},
        {"exact key before the model's", {Pad(6, kModelA, "2")}, {"", a1, a2, ""}, 0, {{0, 0}}, {{6, 2}}, 3},
        {"Xbox pads first among equal R", {Pad(4, kModelA), Pad(8, kModelX, "", true)}, {}, 0, {},
         {{4, -1}, {8, 0}}, 1},
        {"a key without / counts as nothing", {Pad(5, kModelA)}, {"", kModelA, "", ""}, 0, {{1, 0}}, {{5, 0}}, 1},
        {"disconnected pairs are dropped", {Pad(6, kModelA)}, {}, 0, {{2, 0}, {6, -1}}, {{6, -1}}, 1},
        {"kb 3 and no pads", {}, {}, 3, {}, {}, 4},
        {"unassigned pads stay unassigned", {Pad(5, kModelA)}, {}, 0, {{5, -1}}, {{5, -1}}, 1},
    };
    for (const Case& c : cases) {
        auto got = PlacePads(c.pads, c.remembered, c.kb, c.current);
        EXPECT_EQ(got.pairs, c.want) << c.name;
        EXPECT_EQ(got.players, c.players) << c.name;
    }
}

// The serial wins over the path, and the s: and p: marks keep equal texts of the two kinds apart.
// With neither, the key still ends in a slash.
TEST(PadKey, SerialThenPathThenNothing) {
    EXPECT_EQ(zp2input::PadKey("m", "S1", "/dev/x"), "m/s:S1");
    EXPECT_EQ(zp2input::PadKey("m", "", "/dev/x"), "m/p:/dev/x");
    EXPECT_EQ(zp2input::PadKey("m", "", ""), "m/");
}

}  // namespace
