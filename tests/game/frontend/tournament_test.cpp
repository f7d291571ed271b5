// The tournament's pages: the entrant page with the real text entry, the
// bracket view and an entrant's results. Handlers are sent messages as the
// framework sends them; a scripted run goes through the real front-end
// screen. Page requests, sounds and the race flow are recorded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/frontend/bracket.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/game/frontend/page_watch.h"
#include "tests/support/call_watch.h"

// Drives the tournament pages by message number and compares the global record, the view state and
// the log of recorded calls with what is expected. Page tests run inside OnTournament, which has
// Fresh reset the shared globals first; Field then sets the entrants and their marks. Send and Key
// deliver messages, and Sounds, Requests, Ints and Boxes read the log back. The log keeps growing
// until it is cleared, so a test clears it just before the step it measures. A bracket view opened
// with message 0 holds two buffers until message 1 closes it.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800DEE78, (), ())
ZP2_WATCH(void, func_800D8100, (s32 text, s32 owner), (text, owner))
ZP2_WATCH(void, func_800D835C, (s32 text, s32 owner, s32 immediate), (text, owner, immediate))

namespace {
// A flush of the glyph batch writes nothing, or (with an end set) half the
// room left before that end: glyphs that fill the list.
u32 sFillTo = 0;
}  // namespace
extern "C" void func_8006541C(u32 list) {
    u32& at = *GamePtr<u32>(list);
    // With 100 bytes left the step is 50, rounded down to 48; with fewer than 16 left it is 0. The
    // position can therefore come close to sFillTo but never pass it.
    if (sFillTo > at) at += (sFillTo - at) / 2 & ~7u;  // whole commands
    // The position is recorded after the step, so a test can compare each logged value directly
    // with the end of the buffer.
    zp2test::RecordCall("func_8006541C", zp2test::CallArgs(at));
}

namespace {

using fetest::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

}  // namespace

extern "C" {
s32 func_80070ED4() { return -1; }
// The keyboard's glyphs: none, drawn nowhere.
u32 func_80063F7C(u32, u32 scaleOut, u32) {
    *GamePtr<u32>(scaleOut) = 0x10000;
    return 0;
}
s32 func_8006421C(u32, u32, u32, s32, s32, u32) { return 0; }
}

namespace {

constexpr u32 kA = 0x8000;
constexpr u32 kLeft = 0x0200, kRight = 0x0100, kUp = 0x0800, kDown = 0x0400;
// Has to stay above the highest text number whose string a test compares, which is 217 in the
// results rows.
constexpr s32 kTextCount = 220;

u32 W(const void* p) { return GameWord(p); }
// Turns a function's address into the word form that page handlers and screen callbacks are stored
// in.
template <typename T>
u32 Fn(T* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}
SavedRecord& R() { return D_80182EA8; }
BracketView& V() { return D_800E6BA8; }
u32 Entrants() { return W(&D_800E4010); }
u32 View() { return W(&D_800E4064); }
u32 Results() { return W(&D_800E40B8); }
u32 Entry() { return W(&D_800E1EF0); }

// Texts: number n reads "t<n>".
fekit::Archive TextArchive() {
    std::vector<std::u16string> t;
    // Because the text spells out its own number, an expected string such as "t210" shows which
    // text the page looked up.
    for (s32 i = 0; i < kTextCount; ++i) {
        std::u16string s = u"t";
        for (char c : std::to_string(i)) s += char16_t(c);
        t.push_back(s);
    }
    fekit::Archive a = fetest::HelpArchive();
    a.Texts(t);
    return a;
}

// Wipes the page before filling it, so the cursor and any other state left by an earlier use go
// back to zero. The item array is placed at a fixed test address, so two pages that are in use
// together need different ones.
void Page(FrontEndPage& page, s32 (*handler)(u32, u32, s32, s32, s32), u32 items, s32 count) {
    page = {};
    page.handler = Fn(handler);
    page.items = zp2test::TestWord(items);
    page.count = count;
    // An item's first word is its own index, which lets the tests use one number both as the
    // cursor's word and as the array index.
    for (s32 i = 0; i < count; ++i) GamePtr<FrontEndItem>(page.items)[i] = {u32(i), 0, 0, {}};
}

// Entrants named A, B, C, ... with marks (255 still in).
void Field(s32 n, const std::vector<u32>& marks = {}) {
    // Fills the 16 records whatever n is. That allows counts such as 40 or -4 without writing
    // outside the array, and it leaves a known name in the slot just past the last entrant: with n
    // = 5, slot 5 reads "F".
    for (s32 i = 0; i < 16; ++i) {
        ProfileRecord& p = R().saved[i];
        p = {};
        // A mark is either kStillIn or the number of the match the entrant lost, so {255, 0} means
        // A is still in and B went out in match 0. Entrants beyond the end of the list count as
        // still in.
        p.w0 = i < s32(marks.size()) ? marks[i] : bracket::kStillIn;
        p.port = -1;
        p.name[0] = char('A' + i);
    }
    R().tournamentEntrants = n;
}

// Puts back the globals that the pages read and write. The order matters at the end: Field comes
// after the record's other words, and the log is cleared last so that calls made during set-up are
// not counted by the test.
void Fresh(const fekit::FrontEnd& fe) {
    for (s32 i = 0; i < kTextCount; ++i) fetest::sTexts[i] = fe.Text(u32(i));
    // Fills the keyboard's 36 symbols with letters that start again after Z. The last one, index
    // 35, is 35 % 26 = 9, hence 'J', which the scripted test expects when it types without moving
    // the cursor.
    for (s32 i = 0; i < 36; ++i) D_800E1CE8[i] = {u32('A' + i % 26), 0, 0, {}};
    D_80092CDC = 1.0f;
    D_80092CC4 = -1;
    D_80092CC8 = 0;
    D_800E1EF0 = {};
    D_800E1EF0.handler = Fn(&func_800C0C24);
    Page(D_800E4010, &func_800D479C, 0x40000, 4);
    Page(D_800E4064, &func_800D57E8, 0x40100, 1);
    Page(D_800E40B8, &func_800D64CC, 0x40200, 1);
    D_800E404C[0] = 10.0f;
    D_800E404C[1] = 20.0f;
    D_800E404C[2] = 40.0f;
    D_800E404C[3] = 80.0f;
    frontend::Menu().previousPage = 0;
    std::fill(std::begin(frontend::Menu().history), std::end(frontend::Menu().history), 0u);
    // Page requests are only recorded, so a message that asks for another page does not change the
    // page here. The tests send the next page its messages themselves; the scripted test turns
    // this on again.
    fetest::gPassPageRequests = false;
    R().w0 = 0;
    R().tournamentRace = -1;
    R().tournamentVariant = 0;
    Field(0);
    V() = {};
    zp2test::ClearWatchedCalls();
}

// Runs a body with the front end up and the globals reset. The number the body returns, its count
// of failed checks, is handed back through OnFrontEnd, so a body has to end by returning
// check.Failures().
void OnTournament(const std::function<int(fekit::FrontEnd&)>& body) {
    fetest::OnFrontEnd(TextArchive(), [&](fekit::FrontEnd& fe) {
        Fresh(fe);
        return body(fe);
    });
}

s32 Send(u32 page, s32 message, s32 x = 0, s32 index = 0) { return PageMessage(page, message, x, index); }

std::vector<s32> Sounds() {
    std::vector<s32> out;
    for (const WatchedCall& c : WatchedCalls("func_8005CCE0")) out.push_back(s32(c.args[0]));
    return out;
}
std::vector<std::pair<u32, s32>> Requests() {
    std::vector<std::pair<u32, s32>> out;
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}
// Picks one argument from each logged call of the named function, in call order, and returns an
// empty list if there was none. Callers that want the first value have to test for that.
std::vector<s32> Ints(const std::string& name, size_t arg = 0) {
    std::vector<s32> out;
    for (const WatchedCall& c : WatchedCalls(name)) out.push_back(s32(c.args[arg]));
    return out;
}
// The box template's calls: x, y, w, h, then each line's colour, alpha, text.
struct Box {
    s32 x, y;
    u32 colour[2];
    s32 alpha[2];
    std::string text[2];
};
std::vector<Box> Boxes() {
    std::vector<Box> out;
    for (const WatchedCall& c : WatchedCalls("func_80066574")) {
        // The same text function also lays out other templates, such as the entrant page's names,
        // so calls with a different template word are passed over.
        if (u32(c.args[1]) != W(D_800B6DA4)) continue;
        Box b{s32(c.args[2]), s32(c.args[3]), {u32(c.args[6]), u32(c.args[9])}, {s32(c.args[7]), s32(c.args[10])}, {}};
        // The log holds addresses, not characters. The strings are copied when Boxes runs, so it
        // has to be called before the memory they point to is written again.
        b.text[0] = GamePtr<const char>(u32(c.args[8]));
        b.text[1] = GamePtr<const char>(u32(c.args[11]));
        out.push_back(b);
    }
    return out;
}

// The player's cursor on the entrant page's item of this word (items are in
// word order).
void CursorOn(u32 word) { D_800E4010.cursor[0] = s32(word); }
// Message 24 takes the item in the x argument and answers 1 when the item cannot be chosen, 0 when
// it can.
s32 Unavailable(s32 item) { return Send(Entrants(), 24, item); }

// Input for one message 12: buttons newly pressed or repeating.
s32 Key(u32 page, u32 buttons) {
    // Every input record is emptied first, so buttons from an earlier Key call cannot linger on
    // any of them.
    for (MenuInput& m : D_801820D8) m = {};
    // The buttons are set as repeating, pressed and held alike, so the handler sees them whichever
    // of the three it looks at. The result is 1 when the page used the input and 0 when it leaves
    // it to the framework.
    D_801820D8[0].repeat = D_801820D8[0].pressed = D_801820D8[0].held = buttons;
    return PageMessage(page, 12, 0, 0);
}

// ---- the entrant page ----

TEST(EntrantPage, OpeningCorrectsTheCursorAndClearsTheCounter) {
    struct Case {
        s32 n;
        u32 on, want;
    };
    // The cursor stays where it is if its item can be used. Otherwise it goes to add (0), or to
    // start (3) when the field is full: 16 entrants on 0 gives 3, while 15 on 0 stays. Start needs
    // three entrants here, so 2 on 3 gives 0. The variant item (2) is kept even with no entrants.
    const Case kCases[] = {
        {2, 3, 0}, {3, 3, 3}, {0, 1, 0}, {1, 1, 1}, {16, 0, 3}, {15, 0, 0}, {0, 2, 2}, {0, 3, 0},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(("n " + std::to_string(c.n) + " on " + std::to_string(c.on)).c_str());
            Field(c.n);
            // Any value other than -1 would do; it has to differ so that the reset by message 0
            // can be seen.
            R().tournamentRace = 4;
            CursorOn(c.on);
            Send(Entrants(), 0);
            CHILD_CHECK_EQ(check, D_800E4010.cursor[0], s32(c.want));
            CHILD_CHECK_EQ(check, R().tournamentRace, -1);
        }
        return check.Failures();
    });
}

TEST(EntrantPage, AvailabilityAndPicturesFollowTheCount) {
    struct Case {
        s32 n;
        s32 add, remove, start;  // unavailable
        s8 pictures[4];
    };
    // Picture 4 replaces 0 on add when the field is full, 5 replaces 1 on remove when it is empty,
    // and 6 replaces 3 on start below three entrants. Two entrants is the odd case: message 24
    // reports start as available although its picture is still 6.
    const Case kCases[] = {
        {0, 0, 1, 1, {0, 5, 0, 6}},  {1, 0, 0, 1, {0, 1, 0, 6}},  {2, 0, 0, 0, {0, 1, 0, 6}},
        {3, 0, 0, 0, {0, 1, 0, 3}},  {15, 0, 0, 0, {0, 1, 0, 3}}, {16, 1, 0, 0, {4, 1, 0, 3}},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(("n " + std::to_string(c.n)).c_str());
            Field(c.n);
            CHILD_CHECK_EQ(check, Unavailable(0), c.add);
            CHILD_CHECK_EQ(check, Unavailable(1), c.remove);
            CHILD_CHECK_EQ(check, Unavailable(2), 0);
            CHILD_CHECK_EQ(check, Unavailable(3), c.start);
            // The pictures are stored in the page's items by message 2, so it has to be sent after
            // each change of the count and before they are read.
            Send(Entrants(), 2, 1);
            for (s32 i = 0; i < 4; ++i)
                CHILD_CHECK_EQ(check, s32(GamePtr<FrontEndItem>(D_800E4010.items)[i].picture), s32(c.pictures[i]));
        }
        return check.Failures();
    });
}

// Opens the text entry from the add item and leaves it with Start (accept)
// or Z (cancel) after the name was set to typed.
void AddEntrant(const std::string& typed, bool accept) {
    // Selecting add only asks for the keyboard page, and requests are not passed on here, so the
    // accept or cancel message is sent straight to the entry page below.
    CursorOn(0);
    Send(Entrants(), 13);
    // What was typed, as the keyboard keeps it: its text and length.
    std::memset(D_800E4708, 0, 16);
    // The 16 bytes were zeroed just before, so the copy stays terminated as long as the typed text
    // is shorter than that.
    std::memcpy(D_800E4708, typed.c_str(), typed.size());
    D_800E4728 = D_800E472C = s32(typed.size());
    Send(Entry(), accept ? 13 : 14);
}

TEST(EntrantPage, AddingNamesTheEntrantAndBlankNamesGetTheirNumber) {
    struct Case {
        const char* name;
        s32 n;
        std::string typed;
        bool accept;
        s32 wantN;
        std::string want;
    };
    // A name that is empty or only spaces becomes "Player" and the new count, so the fourth
    // entrant, added at n = 3, is "Player4". Cancelling with n = 5 must leave both the count and
    // slot 5 alone, which still holds the "F" that Field wrote.
    const Case kCases[] = {
        {"empty, fourth", 3, "", true, 4, "Player4"},
        {"spaces, tenth", 9, "   ", true, 10, "Player10"},
        {"sixteenth", 15, "", true, 16, "Player16"},
        {"typed", 2, "ANNA", true, 3, "ANNA"},
        {"eight characters", 0, "ABCDEFGH", true, 1, "ABCDEFGH"},
        {"cancelled", 5, "ZED", false, 5, "F"},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Field(c.n);
            zp2test::ClearWatchedCalls();
            AddEntrant(c.typed, c.accept);
            CHILD_CHECK_EQ(check, R().tournamentEntrants, c.wantN);
            // The new entrant goes into slot n, the first one after those already in, so the old
            // count is the index to look at.
            CHILD_CHECK(check, std::string(R().saved[c.n].name) == c.want);
            CHILD_CHECK(check, Sounds().size() >= 1 && Sounds()[0] == 25);
            // The keyboard opened with the add title, eight characters at most.
            CHILD_CHECK_EQ(check, D_800E4724, 8);
        }
        check.Case("full: no entry");
        // At 16 there is no slot left, so selecting add must not even request the keyboard page.
        Field(16);
        zp2test::ClearWatchedCalls();
        CursorOn(0);
        Send(Entrants(), 13);
        CHILD_CHECK(check, Requests().empty());
        return check.Failures();
    });
}

TEST(EntrantPage, RemoveVariantAndStart) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        frontend::Menu().currentPage = Entrants();
        check.Case("removing one of two");
        Field(2);
        CursorOn(1);
        Send(Entrants(), 13);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 1);
        CHILD_CHECK_EQ(check, WatchedCalls("func_800C5860").size(), 1u);
        CHILD_CHECK(check, WatchedCalls("func_800C5860")[0].args == zp2test::CallArgs(-1.0f));
        // One entrant is left, so remove can still be used and the cursor stays on it. The next
        // step depends on this, as it selects again without placing the cursor.
        CHILD_CHECK_EQ(check, D_800E4010.cursor[0], 1);
        CHILD_CHECK_EQ(check, R().w0, 1u);
        check.Case("removing the last moves the cursor to add");
        zp2test::ClearWatchedCalls();
        Send(Entrants(), 13);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 0);
        CHILD_CHECK_EQ(check, D_800E4010.cursor[0], 0);
        // The select sound 25 comes first, then 16, the sound that also goes with a moved
        // selection, because the cursor was sent to add.
        CHILD_CHECK(check, Sounds() == (std::vector<s32>{25, 16}));
        check.Case("nothing to remove");
        zp2test::ClearWatchedCalls();
        CursorOn(1);
        Send(Entrants(), 13);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 0);
        CHILD_CHECK(check, WatchedCalls("func_800C5860").empty());

        check.Case("the variant cycles, with its help line");
        CursorOn(2);
        // Message 8 takes the item whose help it draws from this word, not from the cursor, so
        // both have to name the variant item.
        D_800E4AA0[0] = 2;
        std::vector<s32> variants, help;
        for (s32 i = 0; i < 5; ++i) {
            zp2test::ClearWatchedCalls();
            Send(Entrants(), 8);
            // Read before the select that follows, so each help number belongs to the variant in
            // force before the step. Starting at 0 the line is 95 plus the variant: 95, 96, 97,
            // 98, then 95 again once the variant has gone from 3 back to 0.
            help.push_back(Ints("func_800C92DC").empty() ? -1 : Ints("func_800C92DC")[0]);
            Send(Entrants(), 13);
            variants.push_back(R().tournamentVariant);
        }
        CHILD_CHECK(check, variants == (std::vector<s32>{1, 2, 3, 0, 1}));
        CHILD_CHECK(check, help == (std::vector<s32>{95, 96, 97, 98, 95}));
        check.Case("help lines of the other items");
        std::vector<s32> lines;
        for (s32 shown : {0, 1, 3}) {
            zp2test::ClearWatchedCalls();
            D_800E4AA0[0] = shown;
            Send(Entrants(), 8);
            lines.push_back(Ints("func_800C92DC").empty() ? -1 : Ints("func_800C92DC")[0]);
        }
        D_800E4AA0[0] = 0;
        CHILD_CHECK(check, lines == (std::vector<s32>{91, 93, 94}));

        check.Case("start needs three");
        // Tries both sides of the limit: at two entrants the select does nothing, and at three it
        // calls func_800DEE78 once.
        for (s32 n : {2, 3}) {
            Field(n);
            zp2test::ClearWatchedCalls();
            CursorOn(3);
            Send(Entrants(), 13);
            CHILD_CHECK_EQ(check, WatchedCalls("func_800DEE78").size(), n >= 3 ? 1u : 0u);
        }
        check.Case("back to the multi-player page");
        zp2test::ClearWatchedCalls();
        Send(Entrants(), 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3964), 1}}));
        return check.Failures();
    });
}

TEST(EntrantPage, HelpOnTheVariantItemOnlyAndTheBackdropGrowsWithTheField) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        CursorOn(2);
        Send(Entrants(), 2, 1);
        CHILD_CHECK(check, WatchedCalls("func_800D8100").size() == 1 &&
                               WatchedCalls("func_800D8100")[0].args == zp2test::CallArgs(149, s32(Entrants())));
        zp2test::ClearWatchedCalls();
        CursorOn(0);
        Send(Entrants(), 2, 1);
        CHILD_CHECK(check, WatchedCalls("func_800D8100").empty());
        // On the other items the help is taken away through the second function, with the same
        // page as owner.
        CHILD_CHECK(check, WatchedCalls("func_800D835C").size() == 1 &&
                               WatchedCalls("func_800D835C")[0].args == zp2test::CallArgs(0, s32(Entrants()), 0));
        struct Case {
            s32 n;
            float turn, scale;
        };
        // The scale grows as n / 24 plus 0.28125 times the square root of n. For 16 that root is
        // 4, which gives the 1.125 written out in the last case. An empty field gives turn and
        // scale 0.
        for (const Case& c : {Case{7, 20.3f, 7.0f / 24 + 0.28125f * std::sqrt(7.0f)}, Case{0, 0.0f, 0.0f},
                              Case{16, 25.828571f, 16.0f / 24 + 1.125f}}) {
            check.Case(("backdrop n " + std::to_string(c.n)).c_str());
            Field(c.n);
            BackdropBlock b{255, 0.0f, 1.0f};
            Send(Entrants(), 18, s32(W(&b)));
            CHILD_CHECK_NEAR(check, b.turn, c.turn, 1e-4);
            CHILD_CHECK_NEAR(check, b.scale, c.scale, 1e-5);
            CHILD_CHECK_EQ(check, b.alpha, 255);
        }
        check.Case("the names in a text block");
        Field(3);
        // Set to 1, this word lets the texts come out at their full alpha of 255.
        D_800E1F78 = 1.0f;
        zp2test::ClearWatchedCalls();
        CHILD_CHECK_EQ(check, Send(Entrants(), 3), 0);
        std::vector<std::vector<uint64_t>> lays;
        for (const WatchedCall& c : WatchedCalls("func_80066574")) {
            std::vector<uint64_t> words;
            // Cutting each argument to 32 bits makes negative numbers and addresses compare as
            // plain words, however wide the log stored them.
            for (uint64_t a : c.args) words.push_back(u32(a));
            lays.push_back(words);
        }
        const u32 list = W(&D_80173CC0);
        // One heading and one text for each of the three entrants.
        CHILD_CHECK_EQ(check, lays.size(), 4u);
        if (lays.size() == 4) {
            const std::vector<s32> head{2, 11, -1, 18, s32(0xFF8040A0), s32(0xFFA04020), 255, 256, 54, 320, 240};
            std::vector<s32> got;
            // Skips the first two arguments, the list and the template, and compares the rest of
            // the heading's values.
            for (size_t i = 2; i < lays[0].size(); ++i) got.push_back(s32(lays[0][i]));
            CHILD_CHECK(check, got == head);
            for (s32 e = 0; e < 3; ++e)
                CHILD_CHECK(check, lays[1 + e] == (std::vector<uint64_t>{list, W(D_800B6D24), W(R().saved[e].name)}));
        }
        // Both calls are made once for the whole draw, not once for each name.
        CHILD_CHECK_EQ(check, WatchedCalls("func_80065224").size(), 1u);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80065274").size(), 1u);
        return check.Failures();
    });
}

// ---- the bracket view ----

TEST(BracketView, LayoutFromTheFinalLeftwardsWithTheSelectionOnTheCurrentMatch) {
    struct Case {
        s32 counter;
        s32 round, index;
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        Field(5);
        // Matches are numbered through the rounds from the first one on. Five entrants play four:
        // match 0 is round 0, matches 1 and 2 are round 1, match 3 is the final in round 2. A
        // counter of -1, before the first race, selects match 0 as well.
        for (const Case& c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{3, 2, 0}}) {
            check.Case(("counter " + std::to_string(c.counter)).c_str());
            R().tournamentRace = c.counter;
            // Taken before the view opens, so that closing it can be checked to return the heap to
            // exactly this amount.
            const u32 before = fetest::FreeBytes();
            Send(View(), 0);
            const BracketView& v = V();
            CHILD_CHECK(check, std::vector<s32>(v.laid, v.laid + 4) == (std::vector<s32>{1, 2, 1, 0}));
            // Stored negated: the final at 0, its sides 96 to the left and 40
            // (round 2's spacing) above and below; match 0 below match 2.
            CHILD_CHECK(check, v.x[2][0] == 0.0f && v.y[2][0] == 0.0f);
            CHILD_CHECK(check, v.x[1][0] == 96.0f && v.y[1][0] == 40.0f);
            CHILD_CHECK(check, v.x[1][1] == 96.0f && v.y[1][1] == -40.0f);
            // Match 0 feeds match 2, so it lies another 96 to the left and 20, the spacing for
            // round 1, further down: stored, -40 - 20 = -60.
            CHILD_CHECK(check, v.x[0][0] == 192.0f && v.y[0][0] == -60.0f);
            CHILD_CHECK_EQ(check, v.round, c.round);
            CHILD_CHECK_EQ(check, v.index, c.index);
            // The camera starts on the selected match rather than sliding there from the origin.
            CHILD_CHECK(check, v.cameraX == v.x[c.round][c.index] && v.cameraY == v.y[c.round][c.index]);
            // There are two buffers because the names drawn for one frame may still be in use
            // while the next frame's are written; the low bit of D_80091E70 picks between them.
            CHILD_CHECK(check, D_800E6BA0[0] != 0 && D_800E6BA0[1] != 0 && D_800E6BA0[0] != D_800E6BA0[1]);
            CHILD_CHECK(check, fetest::FreeBytes() + 2 * 16 * 1024 <= before);
            // Message 1 has to free both buffers and zero their words. Opening again without it
            // would leave the old pair allocated.
            Send(View(), 1);
            CHILD_CHECK(check, D_800E6BA0[0] == 0 && D_800E6BA0[1] == 0);
            CHILD_CHECK_EQ(check, fetest::FreeBytes(), before);
        }
        // The log has not been cleared since Fresh, so the five openings in the loop show up as
        // five calls.
        CHILD_CHECK(check, WatchedCalls("func_800D8100").size() == 5 &&
                               WatchedCalls("func_800D8100")[0].args == zp2test::CallArgs(143, s32(View())));
        check.Case("sixteen");
        Field(16);
        // Sixteen entrants play 8 + 4 + 2 + 1 = 15 matches, so number 14 is the final, in round 3.
        R().tournamentRace = 14;
        Send(View(), 0);
        CHILD_CHECK(check, std::vector<s32>(V().laid, V().laid + 4) == (std::vector<s32>{8, 4, 2, 1}));
        CHILD_CHECK(check, V().round == 3 && V().index == 0);
        Send(View(), 1);
        return check.Failures();
    });
}

TEST(BracketView, MovesBetweenRoundsAndTheCameraFollows) {
    struct Case {
        s32 n, round, index;
        u32 key;
        s32 wantRound, wantIndex;
    };
    // Nine entrants lay 1, 4, 2 and 1 matches; sixteen 8, 4, 2, 1.
    const Case kCases[] = {
        {9, 1, 3, kLeft, 0, 0},   {9, 1, 0, kLeft, 0, 0},  {9, 0, 0, kRight, 1, 3}, {9, 1, 2, kRight, 2, 1},
        {9, 2, 1, kLeft, 1, 2},   {9, 3, 0, kRight, 3, 0}, {9, 0, 0, kLeft, 0, 0},  {9, 1, 0, kUp, 1, 0},
        {9, 1, 0, kDown, 1, 1},   {9, 1, 3, kDown, 1, 3},  {9, 2, 1, kRight, 3, 0}, {16, 1, 1, kLeft, 0, 2},
        {16, 0, 5, kRight, 1, 2}, {16, 0, 7, kRight, 1, 3}, {16, 2, 1, kLeft, 1, 2}, {3, 0, 0, kRight, 1, 0},
        {3, 1, 0, kLeft, 0, 0},
    };
    // Between full rounds, right halves the index and left doubles it: (1, 2) goes to (2, 1) and
    // back. A short first round sits at the bottom of the tree, so the one match of nine entrants
    // counts as place 7 of 8 and right leads to 7 / 2 = 3. Left from (1, 0) has no match of its
    // own to go to and lands on the nearest, (0, 0). At an edge the selection stays put.
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(("n " + std::to_string(c.n) + " (" + std::to_string(c.round) + ", " +
                        std::to_string(c.index) + ") key " + std::to_string(c.key))
                           .c_str());
            Field(c.n);
            Send(View(), 0);
            // Has to follow the opening message, which sets the selection itself from the match
            // counter.
            V().round = c.round;
            V().index = c.index;
            zp2test::ClearWatchedCalls();
            // The page answers 1 for a direction key even when the selection cannot move, so the
            // framework does not act on it too.
            CHILD_CHECK_EQ(check, Key(View(), c.key), 1);
            CHILD_CHECK_EQ(check, V().round, c.wantRound);
            CHILD_CHECK_EQ(check, V().index, c.wantIndex);
            // The move sound belongs to a real change only; a key pressed at an edge stays silent.
            const bool moved = c.wantRound != c.round || c.wantIndex != c.index;
            CHILD_CHECK(check, Sounds() == (moved ? std::vector<s32>{16} : std::vector<s32>{}));
            Send(View(), 1);
        }
        check.Case("other buttons go to the framework");
        Field(4);
        Send(View(), 0);
        CHILD_CHECK_EQ(check, Key(View(), kA), 0);
        check.Case("the camera closes an eighth of the way each update");
        // The stored place of match 1 is (96, -20), the negative of where it is drawn. From 0 the
        // first update adds 96 / 8 = 12 and -20 / 8 = -2.5; the second adds (96 - 12) / 8 = 10.5,
        // which makes 22.5.
        V().cameraX = 0.0f;
        V().cameraY = 0.0f;
        V().round = 0;
        V().index = 1;  // match 1, laid at (-96, 20)
        Send(View(), 2);
        CHILD_CHECK_NEAR(check, V().cameraX, 12.0f, 1e-4);
        CHILD_CHECK_NEAR(check, V().cameraY, -2.5f, 1e-4);
        Send(View(), 2);
        CHILD_CHECK_NEAR(check, V().cameraX, 22.5f, 1e-4);
        Send(View(), 1);
        return check.Failures();
    });
}

TEST(BracketView, NamesShowWhoIsInEachMatch) {
    struct Case {
        const char* name;
        s32 counter;
        std::vector<u32> marks;
        // Boxes from the final leftwards (first side before second).
        std::vector<std::pair<std::string, std::string>> names;
        std::vector<std::pair<u32, u32>> colours;
    };
    const u32 kPulse = 0x00FFFF, kWhite = 0xFFFFFF, kLost = 0x606060;
    // Three entrants: the final (C against the winner of match 0), match 0.
    const Case kCases[] = {
        {"before the first match", -1, {}, {{"C", "?"}, {"A", "B"}}, {{kWhite, kWhite}, {kWhite, kWhite}}},
        {"match 0 on", 0, {}, {{"C", "?"}, {"A", "B"}}, {{kWhite, kWhite}, {kPulse, kPulse}}},
        {"the final on, A went on", 1, {255, 0}, {{"C", "A"}, {"A", "B"}}, {{kPulse, kPulse}, {kWhite, kLost}}},
        {"B went on", 1, {0, 255}, {{"C", "B"}, {"A", "B"}}, {{kPulse, kPulse}, {kLost, kWhite}}},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        // The unknown side's text is read through a pointer, so the tests write a known string
        // where it points.
        std::strcpy(GamePtr<char>(W(D_800B6DB4)), "?");
        D_800E1F78 = 1.0f;
        D_80092B5C = 9;
        // The angle is 9 / 6 = 1.5, whose sine is about 0.997, so the pulse is 254 after
        // truncation. It is one short of the steady 255, so the check can still tell the two
        // apart.
        const s32 pulse = s32(128.0f + 127.0f * std::sin(9.0f / 6.0f));
        for (const Case& c : kCases) {
            check.Case(c.name);
            Field(3, c.marks);
            R().tournamentRace = c.counter;
            Send(View(), 0);
            // Cleared after opening, so Boxes sees only what message 4 lays out.
            zp2test::ClearWatchedCalls();
            Send(View(), 4);
            const std::vector<Box> boxes = Boxes();
            CHILD_CHECK_EQ(check, boxes.size(), c.names.size());
            for (size_t i = 0; i < boxes.size() && i < c.names.size(); ++i) {
                CHILD_CHECK(check, boxes[i].text[0] == c.names[i].first && boxes[i].text[1] == c.names[i].second);
                CHILD_CHECK_EQ(check, boxes[i].colour[0], c.colours[i].first);
                CHILD_CHECK_EQ(check, boxes[i].colour[1], c.colours[i].second);
                for (s32 k = 0; k < 2; ++k)
                    CHILD_CHECK_EQ(check, boxes[i].alpha[k], boxes[i].colour[k] == kPulse ? pulse : 255);
            }
            // Boxes at their laid places, names 10 below each box's top.
            if (boxes.size() == 2) {
                // A laid place is the stored one with its sign turned: match 0 is stored at (96,
                // -20) and its names go to x = -96 and y = 20 + 10.
                CHILD_CHECK(check, boxes[0].x == 0 && boxes[0].y == 10);
                CHILD_CHECK(check, boxes[1].x == -96 && boxes[1].y == 20 + 10);
            }
            // The names are called from this frame's buffer through segment 9.
            const auto cmds = fetest::Commands();
            const u32 buffer = func_800639B0(D_800E6BA0[D_80091E70 & 1]);
            // The two commands have to be neighbours. The offset 0x24 in the first is 9 * 4, the
            // slot of segment 9, and the second calls the list at the start of that segment, so
            // another setting of the segment in between would draw the wrong names.
            const bool called = std::adjacent_find(cmds.begin(), cmds.end(), [&](auto& a, auto& b) {
                                    return a == fetest::Cmd{0xDB060024, buffer} &&
                                           b == fetest::Cmd{0xDE000000, 0x09000000};
                                }) != cmds.end();
            CHILD_CHECK(check, called);
            Send(View(), 1);
        }
        return check.Failures();
    });
}

TEST(BracketView, NamesStayInsideTheirBuffer) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        // The largest case: 15 matches, drawn by both message 4 and message 5, make 30 boxes, and
        // each name has the full eight characters. Both draws write to the same buffer because the
        // frame bit does not change between them.
        Field(16);
        for (ProfileRecord& p : R().saved) std::strcpy(p.name, "Player16");
        std::strcpy(GamePtr<char>(W(D_800B6DB4)), "????????");
        R().tournamentRace = -1;
        D_800E1F78 = 1.0f;
        Send(View(), 0);
        const u32 buffer = func_800639B0(D_800E6BA0[D_80091E70 & 1]);
        check.Case("room for every box of both draws");
        // With no end set, a flush adds nothing, so this part measures the boxes' own commands
        // alone.
        sFillTo = 0;
        zp2test::ClearWatchedCalls();
        Send(View(), 4);
        Send(View(), 5);
        CHILD_CHECK_EQ(check, Boxes().size(), 30u);
        CHILD_CHECK(check, !WatchedCalls("func_8006541C").empty());
        check.Case("glyphs that fill the buffer: the last boxes go without names");
        // Each flush now eats half of what is left of the 16 KB, so the room soon runs out and the
        // page has to stop laying names by itself.
        sFillTo = buffer + 16 * 1024;
        zp2test::ClearWatchedCalls();
        Send(View(), 4);
        Send(View(), 5);
        const size_t laid = Boxes().size();
        // Some names must still appear before the room is gone; laying none would also stay inside
        // the buffer, but would not be right.
        CHILD_CHECK(check, laid > 0 && laid < 30);
        // What each box could still add was there when it was laid.
        CHILD_CHECK(check, WatchedCalls("func_8006541C").size() >= 2);
        for (const WatchedCall& c : WatchedCalls("func_8006541C"))
            CHILD_CHECK(check, u32(c.args[0]) <= buffer + 16 * 1024);
        // Turns the filling off again, since the flush reads this shared word on every call.
        sFillTo = 0;
        Send(View(), 1);
        return check.Failures();
    });
}

TEST(BracketView, PlayedMatchesFadeAndTheViewFollowsTheCamera) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        // B lost match 0 and the counter is at 1, so one match has been played and the final is
        // on.
        Field(3, {255, 0});
        R().tournamentRace = 1;
        D_800E1F78 = 1.0f;
        Send(View(), 0);
        zp2test::ClearWatchedCalls();
        Send(View(), 4);
        // Each box is the first quad of its match: corner alphas 0x80, or 0x20
        // once played.
        std::vector<std::vector<u32>> boxes;
        // Quads are told apart by size: 52 by 28 is a match's box, and other sizes such as lines
        // are left out. The values kept are the place and the four corner colours, whose top byte
        // is the alpha.
        for (const WatchedCall& c : WatchedCalls("func_80060960"))
            if (s32(c.args[3]) == 52 && s32(c.args[4]) == 28)
                boxes.push_back({u32(c.args[1]), u32(c.args[2]), u32(c.args[8]), u32(c.args[9]), u32(c.args[10]),
                                 u32(c.args[11])});
        CHILD_CHECK(check, boxes == (std::vector<std::vector<u32>>{
                                        {0, 0, 0x80A0A0A0, 0x80606060, 0x80000000, 0x80404040},
                                        {u32(-96), 20, 0x20A0A0A0, 0x20606060, 0x20000000, 0x20404040}}));
        // The camera on the final at (0, 0): the final's box centred on (140, 120).
        const auto slots = WatchedCalls("EmitMatrixSlots");
        CHILD_CHECK_EQ(check, slots.size(), 1u);
        // The view emits one matrix of 64 bytes, and the slot pointer already stands past it, so
        // the matrix begins 64 bytes back.
        const s32* fixed = GamePtr<const s32>(fetest::sSlots - 64);
        // Fixed-point translation: integer halves of row 3 at words 6 and 7.
        CHILD_CHECK_EQ(check, s16(u32(fixed[6]) >> 16), 140 - 26);
        CHILD_CHECK_EQ(check, s16(u32(fixed[6]) & 0xFFFF), 120 - 13);
        Send(View(), 1);
        return check.Failures();
    });
}

TEST(BracketView, SelectRacesTheNextMatchAndBackOnlyToTheEntrantPage) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        Field(4);
        Send(View(), 0);
        Send(View(), 13);
        CHILD_CHECK(check, Sounds() == std::vector<s32>{25});
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E1794), 0}}));
        zp2test::ClearWatchedCalls();
        // Message 14 looks at the top of the page history. With another page there it requests
        // nothing; with the entrant page there it asks to go back to it.
        frontend::Menu().history[0] = W(&D_800E3964);
        Send(View(), 14);
        CHILD_CHECK(check, Requests().empty());
        frontend::Menu().history[0] = Entrants();
        Send(View(), 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{Entrants(), 1}}));
        // Turn and scale start away from 0 so that their clearing shows, while the alpha has to
        // come through unchanged.
        BackdropBlock b{255, 3.0f, 1.0f};
        Send(View(), 18, s32(W(&b)));
        CHILD_CHECK(check, b.turn == 0.0f && b.scale == 0.0f && b.alpha == 255);
        RingDrawBlock block{};
        block.lights = 1;
        block.extra[1] = 1;
        D_800E1F78 = 0.25f;
        Send(View(), 19, s32(W(&block)));
        CHILD_CHECK_EQ(check, block.lights, 0x7FF0);
        CHILD_CHECK_EQ(check, block.extra[1], 0);
        // The offset follows a curve that eases in and out. At 0.25 it is 2 * 0.25 * 0.25 = 0.125
        // of the way, and at 0.75 it is 1 - 2 * 0.25 * 0.25 = 0.875. The scale goes in a straight
        // line.
        CHILD_CHECK_NEAR(check, block.faceOffset[0], 1.0f + 1.8f * 0.125f, 1e-5);
        CHILD_CHECK_NEAR(check, block.faceScale, 1.0f - 0.15f * 0.25f, 1e-5);
        D_800E1F78 = 0.75f;
        // The same block is used again, and the expected offset still starts from 1, so the
        // handler must set the value rather than add to the one already there.
        Send(View(), 19, s32(W(&block)));
        CHILD_CHECK_NEAR(check, block.faceOffset[0], 1.0f + 1.8f * 0.875f, 1e-5);
        Send(View(), 1);
        return check.Failures();
    });
}

// ---- an entrant's results ----

TEST(EntrantResults, OpensOnTheFirstEntrantStillInWithARowPerRound) {
    struct Case {
        s32 n;
        std::vector<u32> marks;
        s32 counter;
        s32 selected, rows;
    };
    // The rows are the rounds needed for the field: 2 entrants take 1, 3 take 2, 5 take 3 and 9
    // take 4, while a single entrant has none. The selection passes over entrants with a mark: {0,
    // 1, 255} begins at entrant 2. With nobody out it begins at 0.
    const Case kCases[] = {
        {16, {}, -1, 0, 4},        {8, {0, 0}, 2, 2, 3},   {4, {0, 1, 255}, 2, 2, 2}, {2, {}, 0, 0, 1},
        {9, {}, 0, 0, 4},          {5, {}, 0, 0, 3},       {3, {}, 0, 0, 2},          {1, {}, 0, 0, 0},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(("n " + std::to_string(c.n)).c_str());
            Field(c.n, c.marks);
            R().tournamentRace = c.counter;
            Send(Results(), 0);
            CHILD_CHECK_EQ(check, V().selected, c.selected);
            CHILD_CHECK_EQ(check, V().shown, c.selected);
            CHILD_CHECK_EQ(check, V().rows, c.rows);
        }
        // One call for each of the eight openings above.
        CHILD_CHECK(check, WatchedCalls("func_800D8100").size() == 8 &&
                               WatchedCalls("func_800D8100")[0].args == zp2test::CallArgs(144, s32(Results())));
        return check.Failures();
    });
}

TEST(EntrantResults, RowsShowEachRoundsOpponentAndOutcome) {
    // Four entrants, all played: A beat B, D beat C, A beat D in the final.
    const std::vector<u32> kMarks = {255, 0, 1, 2};
    struct Case {
        s32 entrant;
        std::vector<std::pair<std::string, std::string>> rows;
        std::vector<u32> colours;
    };
    // White is for a round the entrant took part in, won or lost, and grey for a round after it
    // was knocked out.
    const u32 kGrey = 0x808080, kWhite = 0xFFFFFF;
    // An entrant's rows stop filling after its defeat: B lost match 0 in round 1, so its second
    // row has the round number alone and no outcome. The two who lost in round 1 get different
    // texts, 216 for B and 212 for C.
    const Case kCases[] = {
        {0, {{"1 B", "t210"}, {"2 D", "t211"}}, {kWhite, kWhite}},
        {1, {{"1 A", "t216"}, {"2 ", ""}}, {kWhite, kGrey}},
        {2, {{"1 D", "t212"}, {"2 ", ""}}, {kWhite, kGrey}},
        {3, {{"1 C", "t210"}, {"2 A", "t217"}}, {kWhite, kWhite}},
    };
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(("entrant " + std::to_string(c.entrant)).c_str());
            Field(4, kMarks);
            R().tournamentRace = 2;
            Send(Results(), 0);
            // Opening put the page on A, the one entrant still in, so the entrant to be drawn is
            // set by hand afterwards.
            V().shown = c.entrant;
            zp2test::ClearWatchedCalls();
            Send(Results(), 8);
            const std::vector<Box> boxes = Boxes();
            CHILD_CHECK_EQ(check, boxes.size(), 1 + c.rows.size());
            // The checks below index the boxes, so a wrong number of them ends this case after it
            // has been reported.
            if (boxes.size() != 1 + c.rows.size()) continue;
            CHILD_CHECK(check, boxes[0].text[0] == std::string(1, char('A' + c.entrant)));
            for (size_t u = 0; u < c.rows.size(); ++u) {
                CHILD_CHECK(check, boxes[1 + u].text[0] == c.rows[u].first);
                CHILD_CHECK(check, boxes[1 + u].text[1] == c.rows[u].second);
                CHILD_CHECK_EQ(check, boxes[1 + u].colour[0], c.colours[u]);
                // Rows are 24 apart, counting from the name box, which is the first one.
                CHILD_CHECK_EQ(check, boxes[1 + u].y - boxes[u].y, 24);
            }
        }
        check.Case("a match still to come: the opponent not yet known");
        std::strcpy(GamePtr<char>(W(D_800B6DB4)), "?");
        Field(4);
        R().tournamentRace = 0;
        Send(Results(), 0);
        zp2test::ClearWatchedCalls();
        Send(Results(), 8);
        const std::vector<Box> boxes = Boxes();
        CHILD_CHECK(check, boxes.size() == 3 && boxes[1].text[1] == "t214" && boxes[2].text[0] == "2 ?" &&
                               boxes[2].text[1] == "t215");
        check.Case("the table: two rules and a stripe per round");
        zp2test::ClearWatchedCalls();
        Send(Results(), 6);
        std::vector<u32> stripes;
        // The stripes are the quads 256 wide and 24 high, the same height as a row. The total of
        // four quads then leaves two for the rules.
        for (const WatchedCall& c : WatchedCalls("func_80060960"))
            if (s32(c.args[4]) == 24 && s32(c.args[3]) == 256) stripes.push_back(u32(c.args[8]));
        CHILD_CHECK(check, stripes == (std::vector<u32>{0x60000000, 0x20FFFFFF}));
        CHILD_CHECK_EQ(check, WatchedCalls("func_80060960").size(), 4u);
        return check.Failures();
    });
}

TEST(EntrantResults, InputSelectAndBack) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        Field(3);
        Send(Results(), 0);
        std::vector<s32> seen;
        for (u32 key : {kRight, kDown, kRight, kLeft, kUp}) {
            CHILD_CHECK_EQ(check, Key(Results(), key), 1);
            // Packs both results into one number: the tens are the selected entrant and the units
            // are the direction plus 1, so 2 is forward and 0 is back.
            seen.push_back(V().selected * 10 + V().direction + 1);
        }
        // Selected entrant and direction (+1 forward, -1 back).
        CHILD_CHECK(check, seen == (std::vector<s32>{12, 22, 2, 20, 10}));
        CHILD_CHECK(check, Sounds() == (std::vector<s32>{16, 16, 16, 16, 16}));
        CHILD_CHECK_EQ(check, Key(Results(), kA), 0);
        zp2test::ClearWatchedCalls();
        Send(Results(), 13);
        Send(Results(), 14);
        // Both select and back lead to the same state, 7, but there is just one sound between the
        // two.
        CHILD_CHECK(check, Ints("func_800C0810") == (std::vector<s32>{7, 7}));
        CHILD_CHECK(check, Sounds() == std::vector<s32>{25});
        RingParameters p{};
        Send(Results(), 15, s32(W(&p)));
        CHILD_CHECK_EQ(check, p.slices, 30);
        check.Case("the ring reports it moved itself and turns to the new entrant");
        V().selected = 2;
        V().shown = 1;
        V().direction = 1;
        s32 updates = 0;
        // The limit makes a ring that never arrives fail the check below instead of hanging the
        // test. More than one update is expected, as the turn is gradual.
        while (V().shown != 2 && updates < 200) {
            CHILD_CHECK_EQ(check, Send(Results(), 16, 0, 0), 1);
            ++updates;
        }
        CHILD_CHECK(check, V().shown == 2 && updates > 1);
        return check.Failures();
    });
}

// ---- through the front-end screen ----

void AgeingDraw(u32, s32) { frontend::AgeClosingPages(); }
fekit::Pads Press(uint16_t buttons) {
    fekit::Pads p;
    // Only the first controller's buttons are set, for the single frame the value is passed to.
    p.buttons[0] = buttons;
    return p;
}
bool Until(u32 page) {
    // Runs frames until the page is the current one and D_800E4A9C is back to 0. Giving up after
    // 200 frames turns a page that never arrives into a failed check.
    for (int i = 0; i < 200; ++i) {
        fekit::Frame();
        if (frontend::Menu().currentPage == page && D_800E4A9C == 0) return true;
    }
    return false;
}

TEST(Tournament, ScriptedPadsNameTwoEntrantsAndRemoveOne) {
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    fekit::Archive a = TextArchive();
    a.Put(120, backdrop);
    fetest::OnFrontEnd(a, [](fekit::FrontEnd& fe) {
        ChildChecks check;
        Fresh(fe);
        // Here page requests do take effect, so the entrant page and the keyboard really hand over
        // to each other.
        fetest::gPassPageRequests = true;
        D_800E1F30 = {};
        // The screen uses the real functions except for the last one, AgeingDraw, which draws
        // nothing but still ages the closing pages.
        D_800E1F30.screen = {Fn(&func_800C51D8), Fn(&func_800C5320), Fn(&func_800C5C9C), Fn(&AgeingDraw), 1, {}};
        D_800E1F7C = 0.0f;
        D_800E3684 = fetest::kShort;
        // The page as the mode set-up leaves it for a new tournament.
        Field(0);
        // Field gives even an empty tournament letters for names. They are wiped so that an added
        // entrant's name can come only from the keyboard.
        for (ProfileRecord& p : R().saved) std::memset(p.name, 0, sizeof p.name);
        // Start cannot be used without entrants, so opening has to move the cursor away from it.
        D_800E4010.cursor[0] = 3;
        frontend::Menu().currentPage = Entrants();
        func_80061FB4(W(&D_800E1F30), -1, 1);
        fekit::Frame();
        CHILD_CHECK(check, Until(Entrants()));
        // Start with no entrants put the cursor on add.
        CHILD_CHECK_EQ(check, D_800E4010.cursor[0], 0);
        for (s32 k = 0; k < 2; ++k) {
            fekit::Frame(Press(kA));
            CHILD_CHECK(check, Until(Entry()));
            // The first keeps the blank name; the second types the symbol the
            // keyboard opens on (its last, 'J').
            if (k == 1) {
                fekit::Frame(Press(kA));
                // A frame with no buttons separates the A press from the Start press that follows.
                fekit::Frame();
            }
            fekit::Frame(Press(0x1000));
            CHILD_CHECK(check, Until(Entrants()));
        }
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 2);
        CHILD_CHECK(check, std::string(R().saved[0].name) == "Player1");
        CHILD_CHECK(check, std::string(R().saved[1].name) == "J");
        // Right to remove (one step), A: one entrant left.
        fekit::Frame(Press(kRight));
        // Gives the ring time to finish its step before the cursor is read and A is pressed.
        for (int i = 0; i < 20; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4010.cursor[0], 1);
        fekit::Frame(Press(kA));
        fekit::Frame();
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 1);
        // Start is unavailable below two: the cursor skips it.
        CHILD_CHECK(check, GamePtr<FrontEndItem>(D_800E4010.items)[3].picture == 6);
        return check.Failures();
    });
}

TEST(Tournament, StoredWordsPastTheBracketAreMended) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        check.Case("bracket view");
        // Neither number fits: a bracket holds 16 entrants and 15 matches. The view has to cut its
        // own count to 16 and settle on the final instead of indexing past its arrays.
        Field(40);
        R().tournamentRace = 30;
        Send(View(), 0);
        CHILD_CHECK_EQ(check, V().entrants, 16);
        CHILD_CHECK(check, std::vector<s32>(V().laid, V().laid + 4) == (std::vector<s32>{8, 4, 2, 1}));
        CHILD_CHECK(check, V().round == 3 && V().index == 0);
        Send(View(), 4);
        Send(View(), 1);
        check.Case("entrant results");
        Send(Results(), 0);
        CHILD_CHECK_EQ(check, V().rows, 4);
        zp2test::ClearWatchedCalls();
        Send(Results(), 8);
        // One box for the name and four rows.
        CHILD_CHECK_EQ(check, Boxes().size(), 5u);
        check.Case("entrant page");
        // A count above 16 has to be treated as full even before the page is opened and the stored
        // number corrected.
        CHILD_CHECK_EQ(check, Unavailable(0), 1);
        Send(Entrants(), 0);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 16);
        CHILD_CHECK_EQ(check, R().tournamentRace, -1);
        CHILD_CHECK_EQ(check, R().w0, 1u);
        check.Case("below two: no bracket");
        // One entrant has nobody to race, so no match is laid in any round and drawing must emit
        // no quads, although the stored counter says 5.
        Field(1);
        R().tournamentRace = 5;
        Send(View(), 0);
        CHILD_CHECK(check, std::vector<s32>(V().laid, V().laid + 4) == (std::vector<s32>{0, 0, 0, 0}));
        zp2test::ClearWatchedCalls();
        Send(View(), 4);
        CHILD_CHECK(check, WatchedCalls("func_80060960").empty());
        Send(View(), 1);
        check.Case("negative count");
        Field(-4);
        Send(Entrants(), 0);
        CHILD_CHECK_EQ(check, R().tournamentEntrants, 0);
        return check.Failures();
    });
}

TEST(Tournament, BracketCallsOverTheLiveEntrants) {
    OnTournament([&](fekit::FrontEnd&) {
        ChildChecks check;
        Field(5, {255, 0});
        // The match outputs start at 9, which is not an expected answer, so a value that was never
        // written is noticed.
        s32 leftMatch = 9, leftCount = 0, rightMatch = 9, rightCount = 0, round = 0;
        s32 left[16] = {}, right[16] = {};
        func_800D44E0(5, 2, W(&leftMatch), W(&leftCount), W(left), W(&rightMatch), W(&rightCount), W(right),
                      W(&round));
        // Among five entrants, match 2 sets entrant 4, who has no earlier match and so gets -1,
        // against the winner of match 0, which is 0 or 1.
        CHILD_CHECK(check, leftMatch == -1 && leftCount == 1 && left[0] == 4);
        CHILD_CHECK(check, rightMatch == 0 && rightCount == 2 && right[0] == 0 && right[1] == 1);
        CHILD_CHECK_EQ(check, round, 1);
        // Takes out those already beaten: entrant 1 has mark 0, having lost match 0, so only
        // entrant 0 remains as a possible opponent.
        func_800D45C4(W(&rightCount), W(right), 2);
        CHILD_CHECK(check, rightCount == 1 && right[0] == 0);
        s32 count = 0, list[16] = {}, match = 0;
        func_800D4418(5, 8, W(&count), W(list), W(&match));
        CHILD_CHECK(check, count == 5 && match == 3);
        // The list runs down the tree rather than by number: 2 and 3 from match 1 come first, then
        // 4, then 0 and 1 from match 0, which feeds match 2.
        CHILD_CHECK(check, std::vector<s32>(list, list + 5) == (std::vector<s32>{2, 3, 4, 0, 1}));
        return check.Failures();
    });
}

}  // namespace
