// The password entry's answer and the language page, sent messages as the
// framework sends them; sounds, the message box, page changes and the text
// bank's reload are recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

using zp2test::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_800DAC0C, (s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2),
         (text, focus, r1, g1, b1, r2, g2, b2))
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800D8570, (), ())
ZP2_FAKE(s32, func_80061800, (), ())

namespace {
u32 sMarker = 0x656E554B;
}  // namespace
extern "C" u32 func_80061884() { return sMarker; }

namespace {

constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456";
u32 W(const void* p) { return GameWord(p); }

void OnGame(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread([&] {
        std::memcpy(D_800E4418, kAlphabet, 29);
        zp2test::ClearWatchedCalls();
        return body();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const WatchedCall& c : WatchedCalls()) out.push_back(c.name);
    return out;
}

TEST(PasswordCheck, TheAnswerIsASoundAndAMessage) {
    OnGame([] {
        ChildChecks check;
        check.Case("cancelled: nothing");
        std::strcpy(reinterpret_cast<char*>(D_800E4438), "!!!!!!!!!!!!");
        func_800CA4C0(0);
        CHILD_CHECK(check, WatchedCalls().empty());
        check.Case("accepted: sound 22, text 196 in green");
        func_800DF4C0(W(D_800E4438));
        zp2test::ClearWatchedCalls();
        func_800CA4C0(1);
        CHILD_CHECK(check, Names() == (std::vector<std::string>{"func_8005CCE0", "func_800DAC0C"}));
        auto s = WatchedCalls("func_8005CCE0");
        auto m = WatchedCalls("func_800DAC0C");
        CHILD_CHECK(check, s.size() == 1 && s[0].args == (std::vector<uint64_t>{22, 0x10000, 64, 0, zp2test::FloatArg(1.0f)}));
        CHILD_CHECK(check, m.size() == 1 && m[0].args == (std::vector<uint64_t>{196, 0, 0, 255, 0, 0, 0, 0}));
        check.Case("refused: sound 9 at 1.5, text 197 in red");
        D_800E4438[11] = D_800E4438[11] == 'A' ? 'B' : 'A';
        zp2test::ClearWatchedCalls();
        func_800CA4C0(1);
        s = WatchedCalls("func_8005CCE0");
        m = WatchedCalls("func_800DAC0C");
        CHILD_CHECK(check, s.size() == 1 && s[0].args == (std::vector<uint64_t>{9, 0x10000, 64, 0, zp2test::FloatArg(1.5f)}));
        CHILD_CHECK(check, m.size() == 1 && m[0].args == (std::vector<uint64_t>{197, 0, 255, 0, 0, 0, 0, 0}));
        return check.Failures();
    });
}

TEST(LanguagePage, SelectReloadsTheBankAndLeadsOnByWhereItCameFrom) {
    struct Case {
        const char* name;
        u32 chosen;
        bool fromOptions;
        bool relaid;
        u32 page;
        s32 back;
    };
    const Case kCases[] = {
        {"another bank, from the options", 0x66724B4B, true, true, W(&D_800E3A44), 1},
        {"the loaded bank, from the options", 0x656E554B, true, false, W(&D_800E3A44), 1},
        {"another bank, from elsewhere", 0x66724B4B, false, true, W(&D_800E3848), 0},
        {"the loaded bank, from elsewhere", 0x656E554B, false, false, W(&D_800E3848), 0},
    };
    OnGame([&] {
        ChildChecks check;
        FrontEndPage page{};
        page.handler = W(reinterpret_cast<const void*>(&func_800CAF98));
        page.count = 3;
        page.items = zp2test::TestWord(0x1000);
        const u32 words[3] = {0x64654B4B, 0x66724B4B, 0x656E554B};
        for (s32 i = 0; i < 3; ++i) GamePtr<FrontEndItem>(page.items)[i] = {words[i], 0, 0, {}};
        const u32 pw = W(&page);
        auto send = [&](s32 message, s32 x = 0) { return func_800CAF98(W(D_801820D8), pw, message, x, 0); };
        check.Case("the cursor on the loaded bank's item");
        send(0);
        CHILD_CHECK_EQ(check, page.cursor[0], 2);
        sMarker = 0x12345678;
        page.cursor[0] = 1;
        send(0);
        CHILD_CHECK_EQ(check, page.cursor[0], 1);
        sMarker = 0x656E554B;
        for (const Case& c : kCases) {
            check.Case(c.name);
            frontend::Menu().previousPage = c.fromOptions ? W(&D_800E3A44) : W(&D_800E3BBC);
            page.cursor[0] = c.chosen == words[1] ? 1 : 2;
            D_800E4A48 = D_800E4A4C = 7;
            D_80092B7C = 3;
            zp2test::ClearWatchedCalls();
            send(13);
            auto s = WatchedCalls("func_8005CCE0");
            CHILD_CHECK(check, s.size() == 1 && s[0].args[0] == 25 && s[0].args[3] == 32);
            CHILD_CHECK_EQ(check, WatchedCalls("func_80061800").size(), 1u);
            CHILD_CHECK_EQ(check, WatchedCalls("func_800D8570").size(), c.relaid ? 1u : 0u);
            CHILD_CHECK(check, D_800E4A48 == (c.relaid ? 0 : 7) && D_800E4A4C == (c.relaid ? 0 : 7));
            CHILD_CHECK_EQ(check, D_80092B7C, 0);
            const auto r = WatchedCalls("func_800C9138");
            CHILD_CHECK(check, r.size() == 1 && u32(r[0].args[0]) == c.page && s32(r[0].args[1]) == c.back);
            check.Case(std::string(c.name) + ": back");
            zp2test::ClearWatchedCalls();
            send(14);
            const auto b = WatchedCalls("func_800C9138");
            const auto t = WatchedCalls("func_800C0810");
            if (c.fromOptions)
                CHILD_CHECK(check, b.size() == 1 && u32(b[0].args[0]) == W(&D_800E3A44) && b[0].args[1] == 1 && t.empty());
            else
                CHILD_CHECK(check, b.empty() && t.size() == 1 && t[0].args[0] == 4);
        }
        check.Case("ring parameters and colour");
        RingParameters r{};
        r.outerScale = r.innerScale = 2.0f;
        send(15, s32(W(&r)));
        CHILD_CHECK(check, r.outerScale == 4.0f && r.innerScale == 3.0f && r.rowsAbove == 4 && r.rowsBelow == 4);
        u32 colour = 0;
        send(17, s32(W(&colour)));
        CHILD_CHECK_EQ(check, colour, 0x202020FFu);
        return check.Failures();
    });
}

}  // namespace
