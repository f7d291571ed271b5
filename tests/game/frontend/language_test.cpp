// The password entry's answer and the language page, sent messages as the
// framework sends them; sounds, the message box, page changes and the text
// bank's reload are recorded, and the flag's drawing read back from lists of
// the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/support/call_watch.h"
#include "port/ultra/mtx.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_reader.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"
#include "zp2_data.h"

using zp2test::ChildChecks;
using zp2test::DlCommand;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// Runs the password answer, func_800CA4C0, and the language page's handler, func_800CAF98, in a
// child process with a small archive of flag pictures. The page tests send the handler its
// messages directly: 0 opens, 1 closes, 2 updates, 6 draws, 13 selects and 14 goes back. Opening
// creates a waving sheet whose handle stays in D_800E4A64 until the close, so update and draw
// depend on an open before them. Fakes record sounds, page changes and reloads; drawing is checked
// by decoding the display lists written to test memory.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_800DAC0C, (s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2),
         (text, focus, r1, g1, b1, r2, g2, b2))
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800D8570, (), ())
ZP2_FAKE(s32, func_80061800, (), ())

namespace {
// What func_80061884 reports as the loaded text bank's marker. It is a variable so that a test can
// make it match none of the page's items.
u32 sMarker = 0x656E554B;
}  // namespace
extern "C" u32 func_80061884() { return sMarker; }

namespace {

constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456";
constexpr uint32_t kFlags = 40;  // archive entry of the flags
u32 W(const void* p) { return GameWord(p); }

// The flags: 32 x 16, 16 x 8 and 8 x 4, each pixel its picture's number.
std::vector<fekit::Picture> Flags() {
    // Each pixel holds its picture's number, so the smaller ones are taken from sets long enough
    // to reach that number: picture 2 from a set of three, at index 2. Three different sizes let a
    // test tell from the sheet's width and height which flag was drawn.
    std::vector<fekit::Picture> p = fekit::PlainPictures(3, 32, 16);
    p[1] = fekit::PlainPictures(2, 16, 8)[1];
    p[2] = fekit::PlainPictures(3, 8, 4)[2];
    return p;
}

// The archive is built first and outlives the child's run. The front end is set up inside the
// child, on the game thread, and stays alive until the body returns.
void OnGame(const std::function<int()>& body) {
    fekit::Archive archive;
    archive.Put(kFlags, fekit::PictureBank(Flags()));
    auto r = zp2test::RunGameThread([&] {
        fekit::FrontEnd fe(archive);
        // Copies the 29 characters without the terminating zero. The password functions need this
        // alphabet in place before a password can be made or checked.
        std::memcpy(D_800E4418, kAlphabet, 29);
        // Setting up the front end may itself reach the fakes, so their records are cleared before
        // the body starts.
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

// Cancelling is silent even with a text that could not pass. Otherwise the text in D_800E4438
// decides between two answers, each a sound followed by a message, and the order of the two is
// checked as well.
TEST(PasswordCheck, TheAnswerIsASoundAndAMessage) {
    OnGame([] {
        ChildChecks check;
        check.Case("cancelled: nothing");
        std::strcpy(reinterpret_cast<char*>(D_800E4438), "!!!!!!!!!!!!");
        func_800CA4C0(0);
        CHILD_CHECK(check, WatchedCalls().empty());
        check.Case("accepted: sound 22, text 196 in green");
        // Fills the buffer with a password that the check accepts, so the test need not carry one
        // of its own.
        func_800DF4C0(W(D_800E4438));
        zp2test::ClearWatchedCalls();
        func_800CA4C0(1);
        CHILD_CHECK(check, Names() == (std::vector<std::string>{"func_8005CCE0", "func_800DAC0C"}));
        auto s = WatchedCalls("func_8005CCE0");
        auto m = WatchedCalls("func_800DAC0C");
        CHILD_CHECK(check, s.size() == 1 && s[0].args == (std::vector<uint64_t>{22, 0x10000, 64, 0, zp2test::FloatArg(1.0f)}));
        CHILD_CHECK(check, m.size() == 1 && m[0].args == (std::vector<uint64_t>{196, 0, 0, 255, 0, 0, 0, 0}));
        check.Case("refused: sound 9 at 1.5, text 197 in red");
        // Only the twelfth character changes, and to another letter of the alphabet. Length and
        // characters stay valid, so the refusal must come from the password's content. The choice
        // between A and B makes sure that the character really differs.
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

// Two things are decided separately. Whether the chosen item's word matches the loaded marker
// decides if the help is laid again; the previous page decides where select and back lead.
// func_80061800 is called once in either case, even for the bank already loaded.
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
        // Opening looks for the item whose word equals the loaded marker and puts the cursor on
        // it, here item 2.
        send(0);
        CHILD_CHECK_EQ(check, page.cursor[0], 2);
        // No item has this word, so opening must leave the cursor where it is. The marker is put
        // back afterwards because the cases below rely on item 2 being the loaded bank's.
        sMarker = 0x12345678;
        page.cursor[0] = 1;
        send(0);
        CHILD_CHECK_EQ(check, page.cursor[0], 1);
        sMarker = 0x656E554B;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // D_800E3BBC stands for any page other than the options; the handler only has to see
            // that it is not D_800E3A44.
            frontend::Menu().previousPage = c.fromOptions ? W(&D_800E3A44) : W(&D_800E3BBC);
            page.cursor[0] = c.chosen == words[1] ? 1 : 2;
            // Nonzero values make a reset visible. D_80092B7C is cleared by every select, the
            // other two only when the help is laid again.
            D_800E4A48 = D_800E4A4C = 7;
            D_80092B7C = 3;
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, send(13), 0);
            auto s = WatchedCalls("func_8005CCE0");
            CHILD_CHECK(check, s.size() == 1 && s[0].args == (std::vector<uint64_t>{25, 0x10000, 64, 32, zp2test::FloatArg(1.0f)}));
            CHILD_CHECK_EQ(check, WatchedCalls("func_80061800").size(), 1u);
            CHILD_CHECK_EQ(check, WatchedCalls("func_800D8570").size(), c.relaid ? 1u : 0u);
            CHILD_CHECK(check, D_800E4A48 == (c.relaid ? 0 : 7) && D_800E4A4C == (c.relaid ? 0 : 7));
            CHILD_CHECK_EQ(check, D_80092B7C, 0);
            const auto r = WatchedCalls("func_800C9138");
            CHILD_CHECK(check, r.size() == 1 && u32(r[0].args[0]) == c.page && s32(r[0].args[1]) == c.back);
            check.Case(std::string(c.name) + ": back");
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, send(14), 0);
            const auto b = WatchedCalls("func_800C9138");
            const auto t = WatchedCalls("func_800C0810");
            if (c.fromOptions)
                CHILD_CHECK(check, b.size() == 1 && u32(b[0].args[0]) == W(&D_800E3A44) && b[0].args[1] == 1 && t.empty());
            else
                CHILD_CHECK(check, b.empty() && t.size() == 1 && t[0].args[0] == 4);
        }
        check.Case("ring parameters and colour");
        // Messages 15 and 17 carry the address of a caller's record in the x argument and write
        // their results through it. The scales start at 2 so that the change made to each can be
        // seen: 4 for the outer, 3 for the inner.
        RingParameters r{};
        r.outerScale = r.innerScale = 2.0f;
        CHILD_CHECK_EQ(check, send(15, s32(W(&r))), 0);
        CHILD_CHECK(check, r.outerScale == 4.0f && r.innerScale == 3.0f && r.rowsAbove == 4 && r.rowsBelow == 4);
        u32 colour = 0;
        CHILD_CHECK_EQ(check, send(17, s32(W(&colour))), 0);
        CHILD_CHECK_EQ(check, colour, 0x202020FFu);
        return check.Failures();
    });
}

// The total is enough to show that everything was given back, because it does not depend on how
// the free space is split into blocks.
u32 FreeBytes() {
    u32 total = 0, largest = 0, count = 0;
    func_80063954(W(&total), W(&largest), W(&count));
    return total;
}

// Looks the sheet up through its handle at each call, so it may only be used between open and
// close, while D_800E4A64 is not 0.
WavingSheet& Sheet() { return *GamePtr<WavingSheet>(func_800639B0(D_800E4A64)); }

// A page of one item: the loaded bank's, with flag 0.
FrontEndPage OneItemPage() {
    // The page is returned by value, but its item lies at a fixed place in test memory, so two
    // such pages would share it. Its handles are 0, which means no pictures until a test loads
    // some.
    FrontEndPage page{};
    page.count = 1;
    page.items = zp2test::TestWord(0x1000);
    GamePtr<FrontEndItem>(page.items)[0] = {0x656E554B, 0, 0, {}};
    return page;
}

// Follows one sheet from open to close, then sends the same messages to the closed page. The free
// memory read before the open is the yardstick: it must be the same after the close and still the
// same after a second close.
TEST(LanguagePage, TheFlagsSheetLivesWhileThePageIsOpen) {
    OnGame([] {
        ChildChecks check;
        FrontEndPage page = OneItemPage();
        auto send = [&](s32 message) { return func_800CAF98(W(D_801820D8), W(&page), message, 0, -1); };
        const u32 before = FreeBytes();
        check.Case("open: a sheet of its own, no picture, waves half as high again");
        D_800E4A64 = 0;
        // Starts off the page's single item, so the 0 found after opening must come from the
        // search for the marker.
        page.cursor[0] = 5;
        CHILD_CHECK_EQ(check, send(0), 0);
        CHILD_CHECK_EQ(check, page.cursor[0], 0);  // the first item is the loaded bank's
        CHILD_CHECK(check, D_800E4A64 != 0);
        if (D_800E4A64 == 0) return check.Failures();
        CHILD_CHECK(check, func_800639D0(D_800E4A64) >= sizeof(WavingSheet));  // sizes go up by 16
        CHILD_CHECK(check, Sheet().scale == 1.5f);
        CHILD_CHECK(check, Sheet().drive == 1.0f && Sheet().speed == 1.0f && Sheet().main == 0.0f);
        CHILD_CHECK(check, Sheet().pictureHandle == 0 && Sheet().pixels == 0);
        // The vertices are a block of their own with its own handle. The sheet also keeps their
        // address, which must agree with what the handle gives.
        CHILD_CHECK(check, Sheet().vertexHandle != 0 && Sheet().vertices == func_800639B0(Sheet().vertexHandle));
        check.Case("update: the waves step");
        CHILD_CHECK_EQ(check, send(2), 0);
        // One update moves the main wave by 0.1 and the first phase by 0.07 while drive and speed
        // are both 1.
        CHILD_CHECK_NEAR(check, Sheet().main, 0.1f, 1e-6f);
        CHILD_CHECK_NEAR(check, Sheet().phase1, 0.07f, 1e-6f);
        send(2);
        CHILD_CHECK(check, Sheet().history[0][0] != 0.0f && Sheet().history[1][0] == 0.0f);
        check.Case("the loaded bank chosen from the first item: nothing laid again");
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, send(13), 0);
        CHILD_CHECK(check, WatchedCalls("func_800D8570").empty() && WatchedCalls("func_80061800").size() == 1);
        CHILD_CHECK_EQ(check, send(14), 0);
        check.Case("messages it has no use for answer 0");
        for (s32 m : {3, 4, 5, 7, 8, 16, 19, 21, 23, 27, 28}) CHILD_CHECK_EQ(check, send(m), 0);
        check.Case("close: the sheet and its vertices freed");
        CHILD_CHECK_EQ(check, send(1), 0);
        CHILD_CHECK_EQ(check, D_800E4A64, 0u);
        // Equal totals show that the vertex block went back along with the sheet; freeing the
        // sheet alone would leave the total short.
        CHILD_CHECK_EQ(check, FreeBytes(), before);
        check.Case("closed: update, draw and close again do nothing");
        const u32 list = zp2test::TestWord(0x20000);
        // D_80173CC0 is where the next main-list command is written. AppendedCommands reads from
        // the given start up to it, so an empty result means that the draw wrote nothing.
        D_80173CC0 = list;
        CHILD_CHECK_EQ(check, send(2), 0);
        CHILD_CHECK_EQ(check, send(6), 0);
        CHILD_CHECK_EQ(check, send(1), 0);
        CHILD_CHECK(check, zp2test::AppendedCommands(list).empty());
        CHILD_CHECK_EQ(check, FreeBytes(), before);
        return check.Failures();
    });
}

// The item just past the count holds the very marker being searched for, so reading one item too
// many gives a visibly different result: opening would move the cursor to 1, and select would take
// the bank for the loaded one and skip laying the help again.
TEST(LanguagePage, NoItemPastTheCountIsRead) {
    OnGame([] {
        ChildChecks check;
        FrontEndPage page = OneItemPage();
        FrontEndItem* items = GamePtr<FrontEndItem>(page.items);
        items[0].word = 0x66724B4B;
        items[1] = {0x656E554B, 0, 0, {}};  // the loaded bank's marker, just past the items
        auto send = [&](s32 message) { return func_800CAF98(W(D_801820D8), W(&page), message, 0, -1); };
        check.Case("open: no item has the loaded marker, the cursor stays");
        send(0);
        CHILD_CHECK_EQ(check, page.cursor[0], 0);
        check.Case("select with the cursor off the items: another bank, so the help is laid again");
        page.cursor[0] = 1;
        zp2test::ClearWatchedCalls();
        send(13);
        CHILD_CHECK_EQ(check, WatchedCalls("func_800D8570").size(), 1u);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80061800").size(), 1u);
        send(1);
        return check.Failures();
    });
}

// The main list, the dynamic data and the matrix pool in test memory.
struct Frame {
    u32 list = zp2test::TestWord(0x20000);
    u32 data = zp2test::TestWord(0x30000);
    u32 pool = zp2test::TestWord(0x40000);
    // Sets the three write positions back to the start of their areas, so each case's commands can
    // be counted from zero and the first matrix slot taken is the pool's own address. Each draw
    // under test needs a new one.
    Frame() {
        D_80173CC0 = list;
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
    }
};

// Follows a draw from the cursor to the pixels: the asking player's cursor picks an item, the item
// names a picture, and the picture sets the sheet's size, the loads in the main list and the
// texture coordinates in the vertices. A player of -1 is treated as player 0.
TEST(LanguagePage, TheFaceShowsTheFlagOfTheAskingPlayersItem) {
    struct Case {
        const char* name;
        s32 player;
        s32 item;  // under that player's cursor
        u8 mode, shade;  // D_800E4A96, D_800E4A95
        u32 renderMode;
        DlCommand shading;
    };
    // The items name pictures 2, 0 and 1 in that order, so item 2 shows flag 1. Mode adds the
    // depth bits 0x30 to the render mode. In the 0xD9 command the first word masks bits off and
    // the second sets them, so shade clears or sets 0x00200000, smooth shading. The third case has
    // shade without mode, which shows that the two are independent.
    const Case kCases[] = {
        {"player 0, flag 2", 0, 0, 0, 0, 0x0F0A4000, {0xD9DFFFFF, 0}},
        {"player 1, flag 1, depth and smooth shading", 1, 2, 1, 1, 0x0F0A4030, {0xD9FFFFFF, 0x00200000}},
        {"the page as a whole: player 0's", -1, 1, 0, 1, 0x0F0A4000, {0xD9FFFFFF, 0x00200000}},
    };
    const s8 kPictures[3] = {2, 0, 1};
    const s32 kSizes[3][2] = {{32, 16}, {16, 8}, {8, 4}};
    OnGame([&] {
        ChildChecks check;
        FrontEndPage page{};
        page.count = 3;
        page.items = zp2test::TestWord(0x1000);
        for (s32 i = 0; i < 3; ++i) GamePtr<FrontEndItem>(page.items)[i] = {u32(i), kPictures[i], 0, {}};
        page.handles[0] = u16(func_80063B0C(kFlags));
        const u32 bank = func_800639B0(page.handles[0]);
        func_800CAF98(W(D_801820D8), W(&page), 0, 0, -1);
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Frame frame;
            // Every cursor but the asking player's is left off the items, so using the wrong one
            // would draw nothing.
            page.cursor[0] = page.cursor[1] = 99;
            page.cursor[c.player < 0 ? 0 : c.player] = c.item;
            D_800E4A96 = c.mode;
            D_800E4A95 = c.shade;
            CHILD_CHECK_EQ(check, func_800CAF98(W(D_801820D8), W(&page), 6, 0, c.player), 0);
            const s32 picture = kPictures[c.item];
            CHILD_CHECK(check, Sheet().width == kSizes[picture][0] && Sheet().height == kSizes[picture][1]);
            const auto cmds = zp2test::AppendedCommands(frame.list);
            // One matrix, one combine mode, twelve commands that load palette and pixels, then the
            // call of the sheet's list and the matrix pop. The case ends if the count differs,
            // since the indices below would no longer fit.
            if (!CHILD_CHECK_EQ(check, cmds.size(), 1u + 1 + 12 + 2)) continue;
            const u32 slot = frame.pool;
            CHILD_CHECK(check, cmds[0] == (DlCommand{0xDA380000, slot}));
            CHILD_CHECK(check, cmds[1] == (DlCommand{0xFC121824, 0xFF33FFFF}));
            // The bank opens with a directory of 24-byte entries. The word at 12 gives the
            // palette's offset and the one at 16 the pixels', both counted from the start of the
            // bank, and each block has 8 bytes ahead of its data.
            const u32 entry = bank + 24 * u32(picture);
            CHILD_CHECK(check, cmds[3] == (DlCommand{0xFD100000, bank + *GamePtr<u32>(entry + 12) + 8}));
            CHILD_CHECK(check, cmds[7] == (DlCommand{0xFD500000, bank + *GamePtr<u32>(entry + 16) + 8}));
            const u32 w = u32(kSizes[picture][0]), h = u32(kSizes[picture][1]);
            // Tile sizes are in quarter texels and name the last texel, not the count. For 32 x 16
            // that is 31 x 4 = 124 and 15 x 4 = 60, packed as 0x0007C03C.
            CHILD_CHECK(check, cmds[13] == (DlCommand{0xF2000000, (w - 1) * 4 << 12 | (h - 1) * 4}));
            CHILD_CHECK(check, cmds[14] == (DlCommand{0xDE000000, frame.data}));
            // The pop takes off 64 bytes, exactly the one matrix pushed at the start, so the draw
            // leaves the stack as it found it.
            CHILD_CHECK(check, cmds[15] == (DlCommand{0xD8380002, 64}));
            check.Case(std::string(c.name) + ": the sheet's list in the dynamic data");
            const u32 end = frame.data + u32(kSheetMeshCommands) * 8;
            // The extra 8 bytes are the end command, checked below. Without it the call from the
            // main list would run on into whatever data follows.
            CHILD_CHECK_EQ(check, D_80178690, end + 8);
            // AppendedCommands stops at D_80173CC0, so that is pointed at the mesh's end for one
            // read and then put back.
            const u32 saved = D_80173CC0;
            D_80173CC0 = end;
            const auto mesh = zp2test::AppendedCommands(frame.data);
            D_80173CC0 = saved;
            CHILD_CHECK(check, mesh[0] == (DlCommand{0xE7000000, 0}));
            CHILD_CHECK(check, mesh[1] == (DlCommand{0xE200001C, c.renderMode}));
            CHILD_CHECK(check, mesh[2] == c.shading);
            CHILD_CHECK(check, mesh[3].Opcode() == 0x01 && mesh[3].w1 == Sheet().vertices);
            CHILD_CHECK(check, GamePtr<DlCommand>(end)[0] == (DlCommand{0xDF000000, 0}));
            // The picture spans the sheet: the far column's s is (w - 1) texels.
            CHILD_CHECK_EQ(check, GamePtr<FrontVertex>(Sheet().vertices)[7].s, s32(w - 1) * 32);
            check.Case(std::string(c.name) + ": the sheet centred and flattened");
            f32 m[4][4];
            // The slot holds the matrix in fixed point, so it is converted back to floats and
            // compared with a tolerance: 0.4 has no exact form in sixteen fraction bits. The zero
            // third row flattens the waves' depth, and the last row holds the offset.
            func_8007A910(m, GamePtr<void>(slot));
            const f32 want[4][4] = {{0.4f, 0, 0, 0}, {0, 0.45f, 0, 0}, {0, 0, 0, 0}, {-64.0f, -54.0f, 0, 1}};
            for (s32 i = 0; i < 4; ++i)
                for (s32 j = 0; j < 4; ++j) CHILD_CHECK_NEAR(check, m[i][j], want[i][j], 1e-4f);
        }
        check.Case("no matrix slot: nothing drawn");
        {
            const Frame frame;
            // A pool address of 0 leaves no matrix slot. The draw must then write nothing at all,
            // as a pop without its push would upset the matrix stack.
            D_8017C7F0 = 0;
            page.cursor[0] = 0;
            func_800CAF98(W(D_801820D8), W(&page), 6, 0, 0);
            CHILD_CHECK(check, zp2test::AppendedCommands(frame.list).empty());
        }
        check.Case("a cursor off the items: nothing drawn");
        {
            const Frame frame;
            // 3 equals the count, the first index that is no longer an item.
            page.cursor[0] = 3;
            func_800CAF98(W(D_801820D8), W(&page), 6, 0, 0);
            CHILD_CHECK(check, zp2test::AppendedCommands(frame.list).empty());
        }
        func_800CAF98(W(D_801820D8), W(&page), 1, 0, -1);
        return check.Failures();
    });
}

// Each case makes flag 0 or its picture number point outside the loaded resource. The draw must
// then leave out the twelve texture commands and still draw the sheet, coloured by its shading
// alone.
TEST(LanguagePage, AFlagOutsideItsPictureResourceLeavesTheShadedSheet) {
    OnGame([] {
        ChildChecks check;
        FrontEndPage page = OneItemPage();
        page.handles[0] = u16(func_80063B0C(kFlags));
        const u32 bank = func_800639B0(page.handles[0]), size = func_800639D0(page.handles[0]);
        func_800CAF98(W(D_801820D8), W(&page), 0, 0, -1);
        struct Case {
            const char* name;
            s8 picture;
            u32 at, value;  // a word of flag 0's directory entry changed (0: none)
        };
        // The first case names the first entry that does not fit whole: with a size of 1000, entry
        // 41 would cover bytes 984 to 1008. Data starts 8 bytes past its offset, so size - 6 puts
        // the pixels 2 bytes past the end and size - 8 puts the palette exactly at it. 0x80000000
        // is large enough that adding it to an address can wrap in 32 bits.
        const Case kCases[] = {
            {"an entry past the resource", s8(size / 24 > 127 ? 127 : size / 24), 0, 0},
            {"a negative picture", -1, 0, 0},
            {"pixels past the end", 0, 16, size - 6},
            {"palette past the end", 0, 12, size - 8},
            {"palette offset far outside", 0, 12, 0x80000000u},
        };
        zp2test::LogCapture log;
        for (const Case& c : kCases) {
            check.Case(c.name);
            GamePtr<FrontEndItem>(page.items)[0] = {0, c.picture, 0, {}};
            u32* word = GamePtr<u32>(bank + c.at);
            const u32 kept = *word;
            if (c.at != 0) *word = c.value;
            const Frame frame;
            func_800CAF98(W(D_801820D8), W(&page), 6, 0, 0);
            // Put back straight after the draw and before any check, so that a case ending early
            // does not leave the directory changed for the next one.
            if (c.at != 0) *word = kept;
            const auto cmds = zp2test::AppendedCommands(frame.list);
            // Matrix, combine mode, call and pop: the sixteen commands of a full draw less the
            // twelve that load the texture.
            if (!CHILD_CHECK_EQ(check, cmds.size(), 4u)) continue;
            CHILD_CHECK(check, cmds[1] == (DlCommand{0xFCFFFFFF, 0xFFFE793C}));
            CHILD_CHECK(check, cmds[2] == (DlCommand{0xDE000000, frame.data}));
            CHILD_CHECK(check, GamePtr<DlCommand>(frame.data)[3].Opcode() == 0x01);
        }
        // Confirms that the first case used the real entry number and not the limit of 127, the
        // highest that a signed byte can hold.
        CHILD_CHECK(check, size / 24 <= 127);
        check.Case("said once");
        // Five draws were turned down, but the message appears once, so a page drawn every frame
        // does not flood the log.
        CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "outside"), 1u);
        check.Case("a page without pictures: the shaded sheet too");
        // A handle of 0 means the page has no picture resource at all, which leads to the same
        // shaded sheet.
        page.handles[0] = 0;
        GamePtr<FrontEndItem>(page.items)[0] = {0, 0, 0, {}};
        const Frame frame;
        func_800CAF98(W(D_801820D8), W(&page), 6, 0, 0);
        const auto cmds = zp2test::AppendedCommands(frame.list);
        CHILD_CHECK(check, cmds.size() == 4u && cmds[1] == (DlCommand{0xFCFFFFFF, 0xFFFE793C}));
        func_800CAF98(W(D_801820D8), W(&page), 1, 0, -1);
        return check.Failures();
    });
}

}  // namespace
