// The pak thread's message and note screens on the landed pak thread and the
// real pak, as the pak pages' fixture drives them, the screens' records
// holding the front end's own callbacks: the choices a request shows, the
// answers by button and by waiting, whose controller answers, the note
// list's scroll, delete and refresh, the free-space line, and a dialog whose
// request went before its screen closed.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "tests/game/pak/handlers_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/pak_pages.h"
#include "zp2_data.h"

// The sounds, recorded; the texts of the bank, by id, from the test's strings.
ZP2_WATCH(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))

namespace {

std::vector<std::u16string> sStrings;  // by text id; empty: none
u32 StringWord(s32 id) { return zp2test::TestWord(0x300000 + 0x200 * u32(id)); }

}  // namespace

extern "C" {
u32 __wrap_func_80061894(s32 id) {
    if (id < 0 || size_t(id) >= sStrings.size() || sStrings[size_t(id)].empty()) return 0;
    u16* at = GamePtr<u16>(StringWord(id));
    std::memcpy(at, sStrings[size_t(id)].c_str(), 2 * (sStrings[size_t(id)].size() + 1));
    return StringWord(id);
}
// Laid texts: the colour and the text as it was laid.
struct Laid {
    u32 colour;
    std::u16string text;
};
std::vector<Laid> sLaid;
s32 __wrap_func_80066574(u32, u32 format, ...) {
    va_list ap;
    va_start(ap, format);
    s32 args[11];
    for (s32& a : args) a = va_arg(ap, s32);
    va_end(ap);
    std::u16string text;
    if (args[10] != 0)
        for (const u16* c = GamePtr<u16>(u32(args[10])); *c != 0; ++c) text.push_back(char16_t(*c));
    sLaid.push_back({u32(args[3]), text});
    return 0;
}
// The drawing underneath is not this test's.
void __wrap_func_80065224(u32) {}
void __wrap_func_80065370(u32, s32) {}
void __wrap_func_80065274(u32) {}
void __wrap_func_80060960(u32, s32, s32, s32, s32, s32, s32, s32, u32, u32, u32, u32) {}
void __wrap_func_8006114C(u32) {}
void __wrap_func_80073368(u32) {}
void __wrap_func_800733A8(u32) {}
void __wrap_func_800733EC(u32, s32) {}
void __wrap_func_80074E6C(u32, u32, s32, s32, s32, s32) {}
bool __wrap_EmitCommand(u32, u32) { return true; }
}

namespace {

using pakfix::CallbackWord;
using pakfix::InList;

constexpr u16 kB = 0x4000, kA = 0x8000, kStart = 0x1000, kCDown = 0x4, kCUp = 0x8;

u32 Fn(const void* f) { return GameWord(f); }

// The two pages with the front end's own callbacks, as the ROM's records name them.
void FrontEndPages() {
    ScreenRecord& m = *GamePtr<ScreenRecord>(PakMessagePage());
    m.open = Fn(reinterpret_cast<const void*>(&func_800DBA5C));
    m.close = Fn(reinterpret_cast<const void*>(&func_800DBB74));
    m.update = Fn(reinterpret_cast<const void*>(&func_800DBBB8));
    m.draw = Fn(reinterpret_cast<const void*>(&func_800DBDC4));
    ScreenRecord& n = *GamePtr<ScreenRecord>(PakNoteManagerPage());
    n.open = Fn(reinterpret_cast<const void*>(&func_800DC0BC));
    n.close = Fn(reinterpret_cast<const void*>(&func_800DC260));
    n.update = Fn(reinterpret_cast<const void*>(&func_800DC2A4));
    n.draw = Fn(reinterpret_cast<const void*>(&func_800DC51C));
}

void Reset() {
    hfix::Start();
    FrontEndPages();
    D_80092CC4 = -1;
    sStrings.clear();
    sLaid.clear();
}

// Frames with these buttons held on a port (pressed in the first of them),
// then one with them let go.
void Hold(s32 port, u16 buttons, int frames = 1) {
    D_8017CA08[port].button = buttons;
    pakfix::Frames(frames);
    D_8017CA08[port].button = 0;
    pakfix::Frame();
}

// Frames until the screen is in the list (at most 20), and the frame that opens it.
bool Opened(u32 page) {
    for (int i = 0; i < 20 && !InList(page); ++i) pakfix::Frame();
    if (!InList(page)) return false;
    pakfix::Frame();
    return true;
}

ListItem& Choice(s32 i) { return GamePtr<ListItem>(PakMessageItems())[i]; }
ListItem& Row(s32 i) { return GamePtr<ListItem>(PakNoteItems())[i]; }

size_t Sounds(s32 sound) {
    size_t n = 0;
    for (const auto& c : zp2test::WatchedCalls("func_8005CCE0")) n += s32(c.args[0]) == sound;
    return n;
}

TEST(PakMessageScreen, TheRequestsChoicesAreShownOrHidden) {
    struct Case {
        const char* name;
        s32 kind, c1, c2, c3;
        std::vector<u32> texts;  // of the choices shown
        s32 focus;
    };
    const Case cases[] = {
        {"three choices", 63, 82, 80, 54, {82, 80, 54}, 0},
        {"75 hides a choice", 60, 82, 75, 75, {82}, 0},
        {"a first choice 0 shows text 185", 58, 0, 0, 0, {185}, 0},
        {"a later 0 hides", 74, 82, 49, 0, {82, 49}, 0},
        {"kind 56 starts on the second", 56, 57, 49, 0, {57, 49}, 1},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            func_80070E40(0, CallbackWord(), 0, c.kind, c.c1, c.c2, c.c3);
            CHILD_EXPECT(Opened(PakMessagePage()));
            std::vector<u32> shown;
            for (s32 i = 0; i < 3; ++i) {
                if ((Choice(i).flags & kItemHidden) == 0) shown.push_back(Choice(i).text);
                CHILD_EXPECT_EQ(Choice(i).width, 320);
            }
            CHILD_EXPECT(shown == c.texts);
            CHILD_EXPECT_EQ(func_800D85E8(PakMessageItems()), c.focus);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

TEST(PakMessageScreen, BAnswersTheLastChoiceShownAndTheScreenFadesOut) {
    struct Case {
        const char* name;
        s32 c1, c2, c3, answer;
    };
    const Case cases[] = {
        {"one choice", 82, 75, 75, 0}, {"two", 82, 49, 0, 1}, {"three", 82, 80, 54, 2}, {"the second hidden", 82, 75, 54, 2}};
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            func_80070E40(0, CallbackWord(), 0, 60, c.c1, c.c2, c.c3);
            CHILD_EXPECT(Opened(PakMessagePage()));
            pakfix::Frames(8);  // faded in
            zp2test::ClearWatchedCalls();
            Hold(0, kB);
            CHILD_EXPECT_EQ(D_801887D0[0].result, c.answer);
            CHILD_EXPECT_EQ(Sounds(25), 1u);
            CHILD_EXPECT(InList(PakMessagePage()));  // fading out
            CHILD_EXPECT(hfix::Finish(20));
            pakfix::Frames(8);  // the closing entry leaves the list
            CHILD_EXPECT(!InList(PakMessagePage()));
            CHILD_EXPECT_EQ(D_80188930, -1);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
    // A posts the focused choice: kind 56 starts on the second.
    auto r = hfix::Run([] {
        Reset();
        func_80070E40(0, CallbackWord(), 0, 56, 57, 49, 0);
        CHILD_EXPECT(Opened(PakMessagePage()));
        Hold(0, kA);
        CHILD_EXPECT_EQ(D_801887D0[0].result, 1);
        CHILD_EXPECT(hfix::Finish(20));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakMessageScreen, SomeKindsAnswerByThemselvesAfterAWait) {
    struct Case {
        const char* name;
        s32 kind;
        s32 after;  // idle updates; 0 never (within 1,200)
    };
    const Case cases[] = {{"kind 71", 71, 240}, {"kind 77", 77, 900}, {"kind 75", 75, 0}, {"another kind", 60, 0}};
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            func_80070E40(0, CallbackWord(), 0, c.kind, 82, 54, 0);
            CHILD_EXPECT(Opened(PakMessagePage()));
            s32 answeredAt = 0;
            for (int i = 0; i < 1200 && answeredAt == 0; ++i) {
                // A held button starts the wait again, up to the middle.
                if (i == 100) Hold(0, kCDown);
                pakfix::Frame();
                if (D_801887D0[0].result >= 0 && c.kind != 75) answeredAt = D_800E4218;
            }
            CHILD_EXPECT_EQ(answeredAt, c.after);
            if (c.after != 0) CHILD_EXPECT_EQ(D_801887D0[0].result, 1);
            if (c.after == 0) CHILD_EXPECT(InList(PakMessagePage()) && pakfix::sDone.empty());
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

TEST(PakMessageScreen, OnlyTheRequestsControllerAnswersExceptForKinds75And77) {
    struct Case {
        s32 kind;
        s32 player;  // the selected player while the screen is open
    };
    for (const Case& c : {Case{60, 2}, Case{75, -1}, Case{77, -1}}) {
        auto r = hfix::Run([&] {
            Reset();
            D_8017CA08[2].errnum = 0;  // a controller on port 2
            func_80070E40(0, CallbackWord(), 2, c.kind, 82, 49, 0);
            CHILD_EXPECT(Opened(PakMessagePage()));
            CHILD_EXPECT_EQ(D_80092CC4, c.player);
            if (c.kind == 60) {
                pakfix::Frames(8);
                Hold(0, kB);
                CHILD_EXPECT(D_801887D0[0].result < 0);  // another controller's B
                Hold(2, kB);
                CHILD_EXPECT_EQ(D_801887D0[0].result, 1);
                CHILD_EXPECT(hfix::Finish(20));
                pakfix::Frames(8);
                CHILD_EXPECT_EQ(D_80092CC4, -1);  // given back at the close
            }
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "kind " << c.kind << ": " << r.err;
    }
}

TEST(PakMessageScreen, ARequestGoneBeforeTheFadeEndsIsNotDroppedAgain) {
    auto r = hfix::Run([] {
        Reset();
        func_80070E40(0, CallbackWord(), 0, 60, 82, 49, 0);
        CHILD_EXPECT(Opened(PakMessagePage()));
        pakfix::Frames(8);
        Hold(0, kB);
        // The request ends while the screen fades out (as when the pak
        // thread ends it): the index stays -1, not -2.
        D_80188930 = -1;
        pakfix::Frames(20);
        CHILD_EXPECT_EQ(D_80188930, -1);
        CHILD_EXPECT(!InList(PakMessagePage()));
        // The same for a screen still waiting for its answer.
        pakfix::sDone.clear();
        pakfix::Frames(4);
        func_80070E40(0, CallbackWord(), 0, 60, 82, 49, 0);
        CHILD_EXPECT(Opened(PakMessagePage()));
        D_80188930 = -1;
        pakfix::Frames(20);
        CHILD_EXPECT_EQ(D_80188930, -1);
        CHILD_EXPECT(!InList(PakMessagePage()));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The note manager opened by a Start held at start-up, over sixteen notes.
bool NoteManagerOpen() {
    std::initializer_list<std::pair<int, PakNote>> notes = {
        {0, hfix::Foreign(0)},  {1, hfix::Foreign(1)},  {2, hfix::Foreign(2)},  {3, hfix::Foreign(3)},
        {4, hfix::Foreign(4)},  {5, hfix::Foreign(5)},  {6, hfix::Foreign(6)},  {7, hfix::Foreign(7)},
        {8, hfix::Foreign(8)},  {9, hfix::Foreign(9)},  {10, hfix::Foreign(10)}, {11, hfix::Foreign(11)},
        {12, hfix::Foreign(12)}, {13, hfix::Foreign(13)}, {14, hfix::Foreign(14)}, {15, hfix::Foreign(15)}};
    hfix::PutNotes(notes);
    D_80092CD0[0] = 1;
    func_80070C3C(0, CallbackWord());
    if (!Opened(PakNoteManagerPage())) return false;
    pakfix::Frames(20);  // faded in, notes listed
    return true;
}

s32 NoteManagerIndex() {
    for (s32 i = D_80188930; i >= 0; --i)
        if (D_801887D0[i].type == kPakNoteManager) return i;
    return -1;
}

TEST(PakNoteScreen, CDownScrollsToTenAndADeleteTakesTheScrolledNote) {
    auto r = hfix::Run([] {
        Reset();
        CHILD_EXPECT(NoteManagerOpen());
        const s32 k = NoteManagerIndex();
        CHILD_EXPECT(k >= 0 && D_80188930 == k);
        CHILD_EXPECT_EQ(func_800D85E8(PakNoteItems()), 7);  // leave
        zp2test::ClearWatchedCalls();
        for (int i = 0; i < 12; ++i) Hold(0, kCDown, 2);
        CHILD_EXPECT_EQ(D_800E6E2C, 10);
        CHILD_EXPECT_EQ(Sounds(24), 12u);
        Hold(0, kCUp, 2);
        CHILD_EXPECT_EQ(D_800E6E2C, 9);
        Hold(0, kCDown, 2);
        // Row 3 at scroll 10: the 14th note, list index 13, asked to confirm.
        func_800D8620(PakNoteItems(), 3);
        Hold(0, kA);
        CHILD_EXPECT(D_80188930 > k);
        CHILD_EXPECT_EQ(D_801887D0[k + 1].type, kPakDelete);
        CHILD_EXPECT_EQ(s32(D_801887D0[k + 1].w[1]), 13);
        CHILD_EXPECT_EQ(D_801887D0[k + 1].w[2], 1u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakNoteScreen, RefreshListsAgainAndBLeaves) {
    auto r = hfix::Run([] {
        Reset();
        CHILD_EXPECT(NoteManagerOpen());
        const s32 k = NoteManagerIndex();
        const PakNoteEntry* e = reinterpret_cast<const PakNoteEntry*>(D_80188B5C);
        CHILD_EXPECT_EQ(e[15].listed, 1u);
        // A note goes behind the screen's back; the refresh sees it.
        PakLoad();
        gPak[15] = {};
        PakSave();
        func_800D8620(PakNoteItems(), 6);
        Hold(0, kA);
        pakfix::Frames(4);
        CHILD_EXPECT_EQ(e[15].listed, 0u);
        CHILD_EXPECT_EQ(D_80188930, k);
        CHILD_EXPECT((Row(0).flags & kItemNoFocus) == 0);
        // Scrolled to the end, the last row shows the free slot, disabled.
        for (int i = 0; i < 10; ++i) Hold(0, kCDown, 2);
        pakfix::Frame();
        CHILD_EXPECT((Row(5).flags & kItemNoFocus) != 0);
        CHILD_EXPECT((Row(4).flags & kItemNoFocus) == 0);
        zp2test::ClearWatchedCalls();
        Hold(0, kB);
        CHILD_EXPECT_EQ(Sounds(25), 1u);
        CHILD_EXPECT(hfix::Finish(60));
        pakfix::Frames(8);
        CHILD_EXPECT(!InList(PakNoteManagerPage()));
        CHILD_EXPECT_EQ(D_80188930, -1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakNoteScreen, TheFreeSpaceLineIsRedAboveFifteenNotesOrShortOfTheSpaceNeeded) {
    struct Case {
        const char* name;
        s32 used, freeBytes, needed;
        bool red;
    };
    const Case cases[] = {
        {"fifteen notes, room", 15, 2560, -1, false},
        {"sixteen notes", 16, 2560, -1, true},
        {"short of the space needed", 3, 2560, 2816, true},
        {"just the space needed", 3, 2816, 2816, false},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            sStrings.assign(90, u"");
            sStrings[66] = u"FREE %1";
            sStrings[85] = u"NEED %1";
            PakRequest& q = D_801887D0[0];
            q = {};
            q.type = kPakNoteManager;
            q.w[0] = 1;
            q.w[1] = u32(c.needed);
            D_80188930 = 0;
            func_800DC0BC(pakfix::Inputs());
            D_80188930 = 0;  // the note list it asked for, done
            PakNoteEntry* e = reinterpret_cast<PakNoteEntry*>(D_80188B5C);
            for (s32 i = 0; i < 16; ++i) e[i].listed = i < c.used ? 1 : 0;
            D_80188E1C = c.freeBytes;
            sLaid.clear();
            func_800DC51C(pakfix::Inputs(), 1);
            bool found = false;
            for (const Laid& l : sLaid) {
                if (l.text != u"FREE " + std::u16string(std::u16string(1, char16_t('0' + c.freeBytes / 256 / 10)) +
                                                         char16_t('0' + c.freeBytes / 256 % 10)))
                    continue;
                found = true;
                CHILD_EXPECT_EQ(l.colour, c.red ? 0xFF4040FFu : 0xC0C0C0u);
            }
            CHILD_EXPECT(found);
            bool need = false;
            for (const Laid& l : sLaid) need = need || l.text == u"NEED 11";
            CHILD_EXPECT_EQ(need, c.needed >= 0);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

TEST(PakNoteScreen, ARowShowsItsNumberNameExtensionAndPages) {
    auto r = hfix::Run([] {
        Reset();
        PakRequest& q = D_801887D0[0];
        q = {};
        q.type = kPakNoteManager;
        q.w[1] = u32(-1);
        D_80188930 = 0;
        func_800DC0BC(pakfix::Inputs());
        PakNoteEntry* e = reinterpret_cast<PakNoteEntry*>(D_80188B5C);
        std::memset(e, 0, 16 * sizeof(PakNoteEntry));
        e[1].listed = 1;
        const u32 size = 9216;
        std::memcpy(e[1].state, &size, 4);
        e[1].state[10] = 26 + 1;  // extension B
        const u8 name[] = {26 + 25, 26 + 4, 15, 18};  // "ZE 2"
        std::memcpy(&e[1].state[14], name, sizeof name);
        e[2].listed = 1;
        e[2].state[14] = 70;  // not a pak character: another game's name
        sStrings.assign(90, u"");
        sStrings[84] = u"PAK %1";
        sStrings[67] = u"NAME";
        sStrings[68] = u"NUMBER";
        sStrings[69] = u"PAGES";
        D_800E4410 = 1;
        sLaid.clear();
        func_800DC51C(pakfix::Inputs(), 1);
        std::vector<std::u16string> texts;
        for (const Laid& l : sLaid) texts.push_back(l.text);
        auto has = [&](const std::u16string& t) {
            for (const auto& x : texts)
                if (x == t) return true;
            return false;
        };
        CHILD_EXPECT(has(u"01") && has(u"02") && has(u"06"));
        CHILD_EXPECT(has(u"ZE 2.B"));
        CHILD_EXPECT(has(u"36"));
        CHILD_EXPECT(has(u"OTHER GAME."));
        // The title with the controller's number, then the headings in their column order.
        CHILD_EXPECT(texts.size() >= 4);
        CHILD_EXPECT(texts[0] == u"PAK 2");
        CHILD_EXPECT(texts[1] == u"NUMBER" && texts[2] == u"NAME" && texts[3] == u"PAGES");
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
