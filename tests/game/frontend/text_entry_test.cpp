// The on-screen keyboard, name entry and the controller layout page: handlers
// sent messages as the framework sends them, and whole sessions through the
// real front-end screen with scripted pads.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/game/frontend/page_watch.h"
#include "tests/support/call_watch.h"

// Drives the keyboard page, the name entry built on it and the button layout page by sending their
// handlers numbered messages, then compares globals, records and recorded calls with expected
// values. Fresh puts the shared globals into a known state, and OnEntry runs a test body inside a
// front end prepared that way. The table tests open a page, clear the call log, send one message
// and read back what changed, so the clearing must stand between opening and sending. The last
// test instead presses scripted buttons frame by frame and lets the pages change by themselves.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_WATCH(void, func_800D8100, (s32 text, s32 owner), (text, owner))

namespace {

using fetest::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// The first port holding a controller pak.
s32 sPakPort = -1;
// Glyphs of the test font: width = code mod 12 (so 'A' is 5, 'M' 5, 'W' 3...).
TreeGlyph sGlyphs[256];

}  // namespace

extern "C" {
// With the linker's wrap option, calls to func_800DFEFC arrive at the __wrap_ function, and the
// __real_ name reaches the genuine one. The wrapper records the arguments and then passes them on,
// so a test can check both how name entry was asked for and what it did.
void __real_func_800DFEFC(u32 profile, u32 copyTarget, u32 formatArg, s32 fromRecord);
void __wrap_func_800DFEFC(u32 profile, u32 copyTarget, u32 formatArg, s32 fromRecord) {
    zp2test::RecordCall("func_800DFEFC", zp2test::CallArgs(profile, copyTarget, formatArg, fromRecord));
    __real_func_800DFEFC(profile, copyTarget, formatArg, fromRecord);
}
// Takes the place of the pak search with a value the test sets; -1 stands for no pak, and 0 or
// more is the port holding one.
s32 func_80070ED4() { return sPakPort; }
// The scale word is written even for a code of 256 or more, where the returned glyph word is 0. A
// returned word is the address of an entry in sGlyphs, which is how the drawing test tells from a
// recorded call which character was drawn.
u32 func_80063F7C(u32 code, u32 scaleOut, u32) {
    *GamePtr<u32>(scaleOut) = 0x10000;
    return code < 256 ? GameWord(&sGlyphs[code]) : 0;
}
// Draws nothing and records its arguments. The drawing test reads argument 1 as the glyph, 3 as
// the x position and 5 as the colour, so the order given to CallArgs matters to it.
s32 func_8006421C(u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour) {
    zp2test::RecordCall("func_8006421C", zp2test::CallArgs(list, glyph, scale, x, y, colour));
    return 0;
}
}

namespace {

constexpr u32 kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kR = 0x0010;
constexpr u32 kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001, kRight = 0x0100;
// Numbers into the text list that TextArchive builds. kTitleCount must stay above the highest
// number the tests ask for, which is 206 in the name entry titles.
constexpr s32 kTitleWithName = 100, kPlainTitle = 101, kLongTitle = 102, kLongName = 103;
constexpr s32 kTitleCount = 210;

u32 W(const void* p) { return GameWord(p); }
SavedRecord& R() { return D_80182EA8; }
u32 Entry() { return W(&D_800E1EF0); }

// Texts: number n reads "t<n>" but for the titles the tests look at.
fekit::Archive TextArchive() {
    // Text 195, which selects password mode, keeps its plain form "t195", as do 204 to 206, so a
    // title can be recognised by its number alone.
    std::vector<std::u16string> t;
    for (s32 i = 0; i < kTitleCount; ++i) {
        std::u16string s = u"t";
        for (char c : std::to_string(i)) s += char16_t(c);
        t.push_back(s);
    }
    // The special texts are written over the numbered ones after the loop, so their indices must
    // already exist in the vector.
    t[kTitleWithName] = u"Name %1?";
    t[kPlainTitle] = u"50%% of %1";
    // Filled three times with the 30 characters of kLongName this would be 90 long, enough to pass
    // the 79 characters that the title keeps.
    t[kLongTitle] = u"%1%1%1";
    t[kLongName] = std::u16string(30, u'x');
    fekit::Archive a = fetest::HelpArchive();
    a.Texts(t);
    return a;
}

// The symbol rings, variant groups and cheat list as the ROM would hold them.
constexpr char kRing[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Holds 29 symbols, leaving out I, O, 0, 1, 7, 8 and 9. Its last symbol, '6' at index 28, is the
// one in front when the keyboard opens in password mode.
constexpr char kPasswordRing[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456";
u32 sCheatTexts = 0;
// Each text has a slot of 16 bytes, so 15 characters and the terminator are the limit before it
// runs into the next slot. sCheatTexts must be set first, which Fresh does before it calls Cheats.
u32 CheatText(s32 i, const std::string& s) {
    const u32 at = sCheatTexts + 16 * u32(i);
    std::memcpy(GamePtr<char>(at), s.c_str(), s.size() + 1);
    return at;
}
// Writes one word for each entry and a 0 after the last, so forty entries take 41 words. The
// position in the list matters: entry i is the one that toggles bit i of D_80092B8C.
void Cheats(const std::vector<std::string>& list) {
    u32* words = GamePtr<u32>(W(D_800E1CA8));
    for (size_t i = 0; i < list.size(); ++i) words[i] = CheatText(s32(i), list[i]);
    words[list.size()] = 0;
}
void Rings() {
    for (s32 i = 0; i < 36; ++i) D_800E1CE8[i] = {u32(u8(kRing[i])), 0, 0, {}};
    for (s32 i = 0; i < 29; ++i) D_800E1E08[i] = {u32(u8(kPasswordRing[i])), 0, 0, {}};
}
// Sets the shared globals back before a test body runs. Order counts in two places: the cheat text
// address is needed by Cheats, and clearing D_800E1EF0 would wipe its handler if that were stored
// first.
void Fresh(const fekit::FrontEnd& fe) {
    for (s32 i = 0; i < kTitleCount; ++i) fetest::sTexts[i] = fe.Text(u32(i));
    // Widths follow from the character code, so positions in the drawing test can be worked out by
    // hand: 'G' is 71, and 71 mod 12 gives 11.
    for (u32 c = 0; c < 256; ++c) sGlyphs[c] = {{u8(c % 12), 8, 8, 0}, 0};
    sCheatTexts = zp2test::TestWord(0x30000);
    Rings();
    // A 0 closes each group and a second 0 closes the table: 'A' and 'a' form one group, 'E', 'e'
    // and 0xE9 the other. C-up from 0xE9 therefore comes round to 'E', while 'Z' belongs to no
    // group and stays as it is.
    const u16 groups[] = {'A', 'a', 0, 'E', 'e', 0xE9, 0, 0};
    std::fill(std::begin(D_800E1BF4), std::end(D_800E1BF4), u16(0));
    std::copy(std::begin(groups), std::end(groups), D_800E1BF4);
    Cheats({"turbo", "ships"});
    D_80092B8C = 0;
    D_80092CDC = 1.0f;
    D_80092CC4 = -1;
    D_80092CC8 = 0;
    D_800E1EF0 = {};
    // Messages for the keyboard page are sent to the page structure, so its handler has to be in
    // place before the first Send.
    D_800E1EF0.handler = W(reinterpret_cast<const void*>(&func_800C0C24));
    frontend::Menu().previousPage = 0;
    std::fill(std::begin(frontend::Menu().history), std::end(frontend::Menu().history), 0u);
    fetest::gPassPageRequests = false;
    sPakPort = -1;
    R().w0 = 0;
    zp2test::ClearWatchedCalls();
}

// The body returns its failure count, which is handed on to OnFrontEnd. Fresh runs first, so a
// body may change globals without putting them back for the next test.
void OnEntry(const std::function<int(fekit::FrontEnd&)>& body) {
    fetest::OnFrontEnd(TextArchive(), [&](fekit::FrontEnd& fe) {
        Fresh(fe);
        return body(fe);
    });
}

// Reads up to the first 0 byte, so bytes left behind the terminator do not affect a comparison.
// The length in D_800E4728 is checked separately for that reason.
std::string Edited() { return reinterpret_cast<const char*>(D_800E4708); }
std::u16string TitleText() { return reinterpret_cast<const char16_t*>(D_800E4738); }
s32 Send(u32 page, s32 message, s32 x = 0, s32 index = 0) { return PageMessage(page, message, x, index); }

// The callback's calls: (accepted, argument).
std::vector<std::pair<s32, u32>> sClosed;
// Notes the calls in order, so comparing the whole vector shows the values passed and also that
// the callback ran exactly once.
void Closed(s32 accepted, u32 argument) { sClosed.push_back({accepted, argument}); }
u32 ClosedWord() { return W(reinterpret_cast<const void*>(&Closed)); }

// The same address is used on each call, so a new buffer replaces the last one. The 32 bytes are
// first filled with 0x7E, which lets a test see how far a later store reached; text and terminator
// must fit in those 32 bytes.
u32 Buffer(const std::string& text) {
    const u32 at = zp2test::TestWord(0x20000);
    std::memset(GamePtr<char>(at), 0x7E, 32);
    std::memcpy(GamePtr<char>(at), text.c_str(), text.size() + 1);
    return at;
}

std::vector<s32> Sounds() {
    std::vector<s32> out;
    for (const WatchedCall& c : WatchedCalls("func_8005CCE0")) out.push_back(s32(c.args[0]));
    return out;
}
// Pairs the requested page with the second argument. In these tests 0 goes with a page being
// opened and 1 with a return to an earlier one.
std::vector<std::pair<u32, s32>> Requests() {
    std::vector<std::pair<u32, s32>> out;
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}

// The editing player's input for one message 12: buttons newly pressed or
// repeating.
s32 Key(u32 buttons) {
    for (MenuInput& m : D_801820D8) m = {};
    D_801820D8[D_80092CC8].repeat = D_801820D8[D_80092CC8].pressed = D_801820D8[D_80092CC8].held = buttons;
    return Send(Entry(), 12);
}

// ---- opening ----

TEST(TextEntry, OpeningCutsTheTextTheMaximumAndTheTitle) {
    // max is what the caller passes and wantMax what the keyboard keeps: both 16 and -1 end up as
    // 15. Without a format text the title is copied as written, so even "%%" stays doubled; with
    // one, "%%" becomes "%" and %1 is replaced.
    struct Case {
        const char* name;
        s32 title, max;
        std::string text;
        u32 formatArg;  // 0, or 1 for the long name text
        s32 wantMax;
        std::string wantText;
        std::u16string wantTitle;
    };
    // Fifteen characters are the longest text that fits, so it must come through whole, while
    // sixteen followed by "RST" must lose everything after the fifteenth.
    const std::string sixteen(16, 'Q'), fifteen(15, 'Q');
    const Case kCases[] = {
        {"a name", kTitleWithName, 8, "ANNA", 0, 8, "ANNA", u"Name %1?"},
        {"16 becomes 15", kPlainTitle, 16, "", 0, 15, "", u"50%% of %1"},
        {"-1 becomes 15", kPlainTitle, -1, "AB", 0, 15, "AB", u"50%% of %1"},
        {"a text within 15 is copied whole", kPlainTitle, 15, fifteen, 0, 15, fifteen, u"50%% of %1"},
        {"a longer text is cut to 15", kPlainTitle, 15, sixteen + "RST", 0, 15, fifteen, u"50%% of %1"},
        {"the password", 195, 12, "", 0, 12, "", u"t195"},
        {"a title with its %1 filled", kTitleWithName, 8, "", 1, 8, "", u"Name " + std::u16string(30, u'x') + u"?"},
        {"%% and %1 filled", kPlainTitle, 8, "", 1, 8, "", u"50% of " + std::u16string(30, u'x')},
        {"a title cut at 79", kLongTitle, 8, "", 1, 8, "", std::u16string(79, u'x')},
    };
    OnEntry([&](fekit::FrontEnd& fe) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // A pattern laid behind the title text shows an overrun. The longest title is 79
            // characters and a terminator, 80 units of two bytes or 0xA0 bytes, which is the
            // distance between the numbers in D_800E4738 and D_800E47D8.
            std::memset(D_800E47D8, 0xAB, sizeof D_800E47D8);
            const u32 buffer = Buffer(c.text);
            // The arguments are the title number, the maximum, the caller's buffer, a value handed
            // back to the callback, the callback itself and the text for %1, where 0 means none.
            func_800C1408(c.title, c.max, buffer, 77, ClosedWord(), c.formatArg != 0 ? fe.Text(kLongName) : 0);
            CHILD_CHECK_EQ(check, D_800E4724, c.wantMax);
            CHILD_CHECK(check, Edited() == c.wantText);
            CHILD_CHECK_EQ(check, D_800E4728, s32(c.wantText.size()));
            // Editing starts with the cursor behind the last character, measured after the text
            // has been cut.
            CHILD_CHECK_EQ(check, D_800E472C, s32(c.wantText.size()));
            CHILD_CHECK(check, TitleText() == c.wantTitle);
            // Nothing past the title's room is written.
            CHILD_CHECK(check, std::all_of(std::begin(D_800E47D8), std::end(D_800E47D8), [](u8 b) { return b == 0xAB; }));
            // Title number 195 is what switches the keyboard to password mode; the flag, the ring
            // and its symbol count all follow from it.
            const bool password = c.title == 195;
            CHILD_CHECK_EQ(check, D_800E471C, password ? 1 : 0);
            CHILD_CHECK_EQ(check, D_800E1EF0.items, W(password ? D_800E1E08 : D_800E1CE8));
            CHILD_CHECK_EQ(check, D_800E1EF0.count, password ? 29 : 36);
            // The ring opens on its last symbol, 35 of 36 or 28 of 29. The editing cases rely on
            // this when A inserts '9', or '6' in password mode.
            CHILD_CHECK_EQ(check, D_800E1EF0.cursor[0], password ? 28 : 35);
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{Entry(), 0}}));
        }
        check.Case("the repeat rate while open");
        // Message 0 halves the repeat rate and message 1 puts it back to the 1.0 that Fresh
        // stored. Without the second, later pages would keep the keyboard's rate.
        Send(Entry(), 0);
        CHILD_CHECK_EQ(check, D_80092CDC, 0.5f);
        Send(Entry(), 1);
        CHILD_CHECK_EQ(check, D_80092CDC, 1.0f);
        return check.Failures();
    });
}

// ---- editing ----

TEST(TextEntry, EditingKeysChangeTheTextAndCursorAsTheyShould) {
    // wantAnswer is what message 12 returns, and it does not tell whether the text changed: A at
    // the maximum answers 1 without an insertion, while R answers 0 even when it adds a space. The
    // nudge is 1 for an insertion and -1 for a deletion, and a refused key gives neither nudge nor
    // sound.
    struct Case {
        const char* name;
        bool password;
        s32 max;
        std::string text;
        s32 cursor;
        u32 button;
        std::string wantText;
        s32 wantCursor, wantAnswer, wantSound;  // sound -1: none
        f32 nudge;  // 0: none
    };
    // The ring's front symbol is its last ('9', or '6' in the password ring).
    const Case kCases[] = {
        {"A inserts the front symbol", false, 8, "ABC", 3, kA, "ABC9", 4, 1, 25, 1.0f},
        {"A inserts at the cursor", false, 8, "ABC", 1, kA, "A9BC", 2, 1, 25, 1.0f},
        {"A at the maximum does nothing", false, 4, "ABCD", 2, kA, "ABCD", 2, 1, -1, 0.0f},
        {"C-left moves back", false, 8, "AB", 2, kCLeft, "AB", 1, 1, 24, 0.0f},
        {"C-left at 0 stays", false, 8, "AB", 0, kCLeft, "AB", 0, 1, -1, 0.0f},
        {"C-right moves on", false, 8, "AB", 0, kCRight, "AB", 1, 1, 24, 0.0f},
        {"C-right at the end stays", false, 8, "AB", 2, kCRight, "AB", 2, 1, -1, 0.0f},
        {"C-up at the end changes the last", false, 8, "BA", 2, kCUp, "Ba", 2, 1, 25, 0.0f},
        {"C-up under the cursor", false, 8, "AE", 0, kCUp, "aE", 0, 1, 25, 0.0f},
        {"C-up wraps in its group", false, 8, "\xE9", 0, kCUp, "E", 0, 1, 25, 0.0f},
        {"C-down goes back, wrapping", false, 8, "E", 0, kCDown, "\xE9", 0, 1, 25, 0.0f},
        {"C-up on a character of no group", false, 8, "Z", 0, kCUp, "Z", 0, 1, 25, 0.0f},
        {"C-up on an empty text", false, 8, "", 0, kCUp, "", 0, 1, -1, 0.0f},
        {"B deletes before the cursor", false, 8, "ABC", 2, kB, "AC", 1, 1, 25, -1.0f},
        {"B at 0 does nothing", false, 8, "ABC", 0, kB, "ABC", 0, 1, -1, 0.0f},
        {"R inserts a space", false, 8, "AB", 1, kR, "A B", 2, 0, 25, 1.0f},
        {"R at the maximum", false, 2, "AB", 1, kR, "AB", 1, 0, -1, 0.0f},
        {"A comes before C-left", false, 8, "AB", 1, kA | kCLeft, "A9B", 2, 1, 25, 1.0f},
        {"nothing pressed", false, 8, "AB", 1, 0, "AB", 1, 0, -1, 0.0f},
        {"Start is the framework's", false, 8, "AB", 1, kStart, "AB", 1, 0, -1, 0.0f},
        {"password: A inserts", true, 12, "AB", 2, kA, "AB6", 3, 1, 25, 1.0f},
        {"password: C-up answers 0", true, 12, "AB", 2, kCUp, "AB", 2, 0, -1, 0.0f},
        {"password: C-down answers 0", true, 12, "AE", 1, kCDown, "AE", 1, 0, -1, 0.0f},
        {"password: R answers 0", true, 12, "AB", 1, kR, "AB", 1, 0, -1, 0.0f},
        {"password: B deletes", true, 12, "AB", 1, kB, "B", 0, 1, 25, -1.0f},
    };
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            func_800C1408(c.password ? 195 : kPlainTitle, c.max, Buffer(c.text), 0, 0, 0);
            // What an earlier edit left past the terminator.
            std::fill(D_800E4708 + c.text.size() + 1, std::end(D_800E4708), u8('X'));
            // Opening leaves the cursor at the end of the text, so a case's own position has to be
            // set afterwards.
            D_800E472C = c.cursor;
            // The inserting and deleting cases nudge the ring, so it is cleared to start each case
            // from rest.
            frontend::Ring(0) = {};
            zp2test::ClearWatchedCalls();
            // For "ABC" with the cursor at 1, A gives "A9BC" and cursor 2; B at cursor 2 gives
            // "AC" and cursor 1. When A and C-left arrive together the insertion is carried out
            // and the move is dropped.
            CHILD_CHECK_EQ(check, Key(c.button), c.wantAnswer);
            CHILD_CHECK(check, Edited() == c.wantText);
            CHILD_CHECK_EQ(check, D_800E4728, s32(c.wantText.size()));
            CHILD_CHECK_EQ(check, D_800E472C, c.wantCursor);
            const auto sounds = WatchedCalls("func_8005CCE0");
            CHILD_CHECK_EQ(check, sounds.size(), c.wantSound < 0 ? 0u : 1u);
            if (c.wantSound >= 0 && sounds.size() == 1) {
                CHILD_CHECK_EQ(check, s32(sounds[0].args[0]), c.wantSound);
                // The two sounds also differ in their mix argument: 25, for a change of the text,
                // passes 0x20, and 24, for a cursor move, passes 0.
                CHILD_CHECK_EQ(check, sounds[0].args[3], c.wantSound == 25 ? 0x20u : 0u);
            }
            const auto nudges = WatchedCalls("func_800C5860");
            CHILD_CHECK_EQ(check, nudges.size(), c.nudge == 0.0f ? 0u : 1u);
            if (nudges.size() == 1) CHILD_CHECK_EQ(check, nudges[0].args[0], zp2test::FloatArg(c.nudge));
        }
        check.Case("no cheat check in password mode");
        // Outside password mode this word would match entry 1, "ships", whatever its case, and
        // toggle bit 1. With title 195 the list is not consulted, so the mask stays 0.
        func_800C1408(195, 12, Buffer("SHIPS"), 0, ClosedWord(), 0);
        Send(Entry(), 13);
        CHILD_CHECK_EQ(check, D_80092B8C, 0u);
        CHILD_CHECK(check, std::string(GamePtr<const char>(zp2test::TestWord(0x20000))) == "SHIPS");
        return check.Failures();
    });
}

// ---- accepting and abandoning ----

TEST(TextEntry, StartStoresTheTextAndZAbandonsIt) {
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 previous = zp2test::TestWord(0x10000);
        check.Case("Start: copied with its terminator, callback 1, back");
        sClosed.clear();
        // The first history entry is the page the keyboard returns to. Any recognisable word will
        // do here, because the request is recorded and compared.
        frontend::Menu().history[0] = previous;
        const u32 buffer = Buffer("ANNA");
        func_800C1408(kPlainTitle, 8, buffer, 77, ClosedWord(), 0);
        // Two deletions turn "ANNA" into "AN", so storing a shorter text over a longer one can be
        // told apart from clearing the buffer.
        Key(kB);
        Key(kB);
        zp2test::ClearWatchedCalls();
        // Message 13 accepts. The buffer then holds A, N, 0, followed by the old second 'A', the
        // old terminator and the 0x7E filling.
        Send(Entry(), 13);
        // Three bytes written: the rest of the old text stays behind the 0.
        const char* b = GamePtr<const char>(buffer);
        CHILD_CHECK(check, std::string(b) == "AN" && b[3] == 'A' && b[4] == 0 && b[5] == 0x7E);
        CHILD_CHECK(check, sClosed == (std::vector<std::pair<s32, u32>>{{1, 77}}));
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{previous, 1}}));
        CHILD_CHECK(check, Sounds() == std::vector<s32>{25});
        check.Case("Z: callback 0, the buffer unchanged");
        sClosed.clear();
        func_800C1408(kPlainTitle, 8, Buffer("ANNA"), 78, ClosedWord(), 0);
        // Makes the edited text "ANNA9", so an abandoned edit that was stored by mistake would
        // show in the caller's buffer.
        Key(kA);
        zp2test::ClearWatchedCalls();
        // Message 14 abandons: the callback still runs, but with 0, and the way back is requested
        // just as it is after accepting.
        Send(Entry(), 14);
        CHILD_CHECK(check, std::string(GamePtr<const char>(zp2test::TestWord(0x20000))) == "ANNA");
        CHILD_CHECK(check, sClosed == (std::vector<std::pair<s32, u32>>{{0, 78}}));
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{previous, 1}}));
        check.Case("no previous page and no callback");
        frontend::Menu().history[0] = 0;
        // A callback word of 0 must be skipped rather than called, and an empty history must lead
        // to no page request.
        func_800C1408(kPlainTitle, 8, Buffer("ANNA"), 0, 0, 0);
        zp2test::ClearWatchedCalls();
        Send(Entry(), 13);
        CHILD_CHECK(check, Requests().empty());
        return check.Failures();
    });
}

TEST(TextEntry, ACheatPasswordTypedAsANameTogglesItsBitInstead) {
    // before and after are values of D_80092B8C, where bit i belongs to list entry i. Typing a
    // code again clears its bit: 0x1 becomes 0x3 with "ShIpS", and 0x3 goes back to 0x1.
    struct Case {
        const char* name;
        std::vector<std::string> list;
        std::string typed;
        u32 before, after;
        s32 sound;  // -1: no cheat, the text is stored
        f32 pitch;
    };
    // Runs past the 32 bits of the mask. Entry 31 still gets 0x80000000, while "code32" has no bit
    // left and must be treated as an ordinary name.
    std::vector<std::string> forty;
    for (s32 i = 0; i < 40; ++i) forty.push_back("code" + std::to_string(i));
    const Case kCases[] = {
        {"on, in mixed case", {"turbo", "ships"}, "ShIpS", 0x1, 0x3, 22, 1.0f},
        {"off again", {"turbo", "ships"}, "SHIPS", 0x3, 0x1, 9, 1.5f},
        {"the first entry", {"turbo", "ships"}, "turbo", 0x0, 0x1, 22, 1.0f},
        {"not a password", {"turbo", "ships"}, "TURB", 0x0, 0x0, -1, 0.0f},
        {"entry 31 of 40 is bit 31", forty, "CODE31", 0x0, 0x80000000u, 22, 1.0f},
        {"entry 32 of 40 names no bit", forty, "code32", 0x0, 0x0, -1, 0.0f},
    };
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Cheats(c.list);
            D_80092B8C = c.before;
            sClosed.clear();
            const u32 buffer = Buffer("OLD");
            func_800C1408(kPlainTitle, 8, buffer, 5, ClosedWord(), 0);
            // Writes the text straight into the edit buffer, since the ring has no small letters.
            // Length and cursor must be set along with it, because the keyboard keeps both apart
            // from the characters.
            std::strcpy(reinterpret_cast<char*>(D_800E4708), c.typed.c_str());
            D_800E4728 = D_800E472C = s32(c.typed.size());
            zp2test::ClearWatchedCalls();
            Send(Entry(), 13);
            CHILD_CHECK_EQ(check, D_80092B8C, c.after);
            const auto sounds = WatchedCalls("func_8005CCE0");
            CHILD_CHECK_EQ(check, sounds.size(), 1u);
            // Guards the reads of sounds[0] below; the failed count has already been noted by the
            // check before it.
            if (sounds.size() != 1) continue;
            if (c.sound < 0) {
                CHILD_CHECK(check, std::string(GamePtr<const char>(buffer)) == c.typed);
                CHILD_CHECK(check, sClosed == (std::vector<std::pair<s32, u32>>{{1, 5}}));
                continue;
            }
            CHILD_CHECK_EQ(check, s32(sounds[0].args[0]), c.sound);
            // Switching on and switching off share volume, pan and mix. They differ in the sound,
            // 22 or 9, and in the pitch, 1.0 or 1.5.
            CHILD_CHECK(check, sounds[0].args[1] == 0x10000 && sounds[0].args[2] == 64 && sounds[0].args[3] == 0);
            CHILD_CHECK_EQ(check, sounds[0].args[4], zp2test::FloatArg(c.pitch));
            CHILD_CHECK(check, std::string(GamePtr<const char>(buffer)) == "OLD");
            // A recognised code closes the keyboard as if it had been abandoned: the callback gets
            // 0 and the buffer keeps "OLD", so the code does not become the player's name.
            CHILD_CHECK(check, sClosed == (std::vector<std::pair<s32, u32>>{{0, 5}}));
        }
        // Writes both symbol rings afresh after the cases, the last of which used the long cheat
        // list.
        Rings();
        check.Case("case folding compares A to Z only");
        CHILD_CHECK_EQ(check, func_800C0ACC(CheatText(0, "aZ@["), CheatText(1, "Az@[")), 0);
        // '@' and '`' are 0x40 and 0x60, the same 0x20 apart as a capital and its small letter,
        // and '[' and '{' pair up likewise. They sit just outside A to Z, so they show where the
        // folding has to stop. A prefix such as "ab" against "abc" is no match either.
        CHILD_CHECK_EQ(check, func_800C0ACC(CheatText(0, "@"), CheatText(1, "`")), -1);
        CHILD_CHECK_EQ(check, func_800C0ACC(CheatText(0, "ab"), CheatText(1, "abc")), -1);
        CHILD_CHECK_EQ(check, func_800C0ACC(CheatText(0, "["), CheatText(1, "{")), -1);
        return check.Failures();
    });
}

// ---- drawing ----

TEST(TextEntry, TheTextLineIsCentredWithABlinkingCursor) {
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        func_800C1408(kPlainTitle, 8, Buffer("AGW"), 0, 0, 0);
        D_800E472C = 1;
        D_80182E84 = 0xFF102030;
        // The counter behind the blink. An angle of a sixth of it is used, so 0 gives sin 0 and 9
        // gives sin 1.5.
        D_80092B5C = 0;
        zp2test::ClearWatchedCalls();
        Send(Entry(), 8);
        const auto lines = WatchedCalls("func_80066574");
        CHILD_CHECK(check, lines.size() == 1 && u32(lines[0].args[1]) == W(D_800B5D88) &&
                               u32(lines[0].args[2]) == W(D_800E4738));
        // 'A' 65 mod 12 = 5, 'G' 71 mod 12 = 11 (counted as 8), 'W' 87 mod
        // 12 = 3: advances 4, 7, 2, width 13, the first at -6; the cursor
        // stands at 'G'.
        const auto glyphs = WatchedCalls("func_8006421C");
        // Three characters and the cursor, which is drawn last as an underscore.
        CHILD_CHECK_EQ(check, glyphs.size(), 4u);
        if (glyphs.size() == 4) {
            // Each glyph moves the position on by its counted width less 1. Half of 13 is 6, so
            // 'A' stands at -6, 'G' at -6 + 4 = -2 and 'W' at -2 + 7 = 5; the fourth value is the
            // cursor under 'G'.
            const s32 xs[4] = {-6, -2, 5, -2};
            const char codes[4] = {'A', 'G', 'W', '_'};
            for (int i = 0; i < 4; ++i) {
                CHILD_CHECK_EQ(check, glyphs[i].args[1], W(&sGlyphs[u8(codes[i])]));
                CHILD_CHECK_EQ(check, s32(glyphs[i].args[3]), xs[i]);
            }
            CHILD_CHECK_EQ(check, glyphs[0].args[5], 0xFF102030u);
            CHILD_CHECK_EQ(check, glyphs[3].args[5], 0x7F102030u);  // 127 + 127 sin 0
        }
        check.Case("the cursor at the end, a quarter period on");
        // Behind the last character the cursor stands where the next glyph would go: 5 + 2 = 7.
        // Its top colour byte is 127 + 127 * 0.997, about 253.7, which is cut to 253.
        D_800E472C = 3;
        D_80092B5C = 9;  // sin(1.5) = 0.997
        zp2test::ClearWatchedCalls();
        Send(Entry(), 8);
        const auto later = WatchedCalls("func_8006421C");
        CHILD_CHECK(check, later.size() == 4 && s32(later[3].args[3]) == 7 && later[3].args[5] >> 24 == 253);
        check.Case("the caption is the caption item's symbol");
        // Selects the item that message 3 captions. Index 2 of the letter ring is 'C', and the
        // caption draws that code directly.
        D_800E4C78 = 2;
        zp2test::ClearWatchedCalls();
        Send(Entry(), 3);
        const auto caption = fetest::Calls({"func_800C9388", "func_80066574", "func_80065274"});
        CHILD_CHECK(check, caption.size() == 3 && caption[0].args[0] == zp2test::FloatArg(3.0f));
        if (caption.size() == 3) CHILD_CHECK(check, caption[1].args.size() == 3 && caption[1].args[2] == 'C');
        return check.Failures();
    });
}

TEST(TextEntry, RingAndBackdropAnswers) {
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        func_800C1408(kPlainTitle, 8, Buffer(""), 0, 0, 0);
        // Message 15 scales the values it is given instead of setting them, so both start out
        // nonzero: 2 becomes 3 and 4 becomes 6, a factor of 1.5.
        RingParameters r{};
        r.outerScale = 2.0f;
        r.innerScale = 4.0f;
        Send(Entry(), 15, s32(W(&r)));
        CHILD_CHECK(check, r.outerScale == 3.0f && r.innerScale == 6.0f && r.rowsAbove == 3 && r.rowsBelow == 3);
        CHILD_CHECK_EQ(check, r.segments, 72);
        BackdropBlock b{255, 0.0f, 1.0f};
        Send(Entry(), 18, s32(W(&b)));
        // The backdrop's alpha must pass through unchanged while its scale is replaced by 0.37.
        CHILD_CHECK(check, b.alpha == 255 && b.scale == 0.37f);
        CHILD_CHECK_EQ(check, Send(Entry(), 23), 1);
        // The ring settles by itself: its face kicked by a nudge swings back.
        CarouselRing& ring = frontend::Ring(0);
        ring = {};
        ring.faceB = 10.0f;
        ring.target = 24.0f;
        // One message 16 moves the rotation from 0 to 2 on its way to the target of 24 and reduces
        // the kick in faceB, so the ring needs repeated messages to come to rest.
        CHILD_CHECK_EQ(check, Send(Entry(), 16, s32(W(&ring))), 1);
        CHILD_CHECK(check, ring.faceB < 10.0f && ring.rotation == 2.0f);
        return check.Failures();
    });
}

// ---- name entry ----

TEST(NameEntry, BlankNamesBecomeThePlayersNumber) {
    // A blank name gets a number from one of two sources: the place in the saved list plus 1 for a
    // tournament profile, or the low byte of the port plus 1 for a player. Port 0x105 therefore
    // gives 5 + 1, "Player6", and port 0x22 on saved profile 3 is ignored in favour of "Player4".
    struct Case {
        const char* name;
        bool tournament;
        s32 index;  // tournament place, or player profile
        s32 port;
        std::string typed;
        std::string want;
    };
    const Case kCases[] = {
        {"spaces on tournament profile 3", true, 3, 0x22, "   ", "Player4"},
        {"empty on tournament profile 9", true, 9, 0, "", "Player10"},
        {"tournament profile 15", true, 15, 0, " ", "Player16"},
        {"a player profile on port 2", false, 1, 2, "  ", "Player3"},
        {"the low byte of the slot word", false, 0, 0x105, "", "Player6"},
        {"a real name is kept, spaces too", false, 0, 0, " Al", " Al"},
        {"tournament profile 0", true, 0, 5, "", "Player1"},
    };
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            ProfileRecord& p = c.tournament ? R().saved[c.index] : R().humans[c.index];
            p = {};
            p.port = c.port;
            std::strcpy(p.name, "Before");
            const u32 target = zp2test::TestWord(0x21000);
            std::memset(GamePtr<char>(target), 0, 16);
            R().w0 = 0;
            // Differs from the ports in the table, so it shows both steps: opening switches the
            // selected player to the profile's port, unmasked even for 0x105, and closing brings
            // back 3.
            D_80092CC4 = 3;
            frontend::Menu().history[0] = zp2test::TestWord(0x10000);
            func_800DFEFC(W(&p), target, 0, 0);
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, D_80092CC4, c.port);
            // Eight characters are just enough for the longest replacement names, "Player10" and
            // "Player16".
            CHILD_CHECK_EQ(check, D_800E4724, 8);
            CHILD_CHECK(check, Edited() == "Before");
            std::strcpy(reinterpret_cast<char*>(D_800E4708), c.typed.c_str());
            D_800E4728 = D_800E472C = s32(c.typed.size());
            Send(Entry(), 13);
            CHILD_CHECK(check, std::string(p.name) == c.want);
            // The finished name also goes to the copy target, including when it is the replacement
            // and not what was typed.
            CHILD_CHECK(check, std::string(GamePtr<const char>(target)) == c.want);
            // Accepting marks both the profile and the whole saved record as changed.
            CHILD_CHECK_EQ(check, p.w32, 1u);
            CHILD_CHECK_EQ(check, R().w0, 1u);
            CHILD_CHECK_EQ(check, D_80092CC4, 3);
            // With a page to go back to, only the keyboard's way back.
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{zp2test::TestWord(0x10000), 1}}));
        }
        check.Case("abandoned: nothing changes but the selected player");
        ProfileRecord& p = R().humans[0];
        std::strcpy(p.name, "Kept");
        p.w32 = 0;
        R().w0 = 0;
        // The profile's port is 0 after the cases above, so opening moves the selection from 1 to
        // 0 and abandoning must move it back. The copy target is 0 here, meaning there is none.
        D_80092CC4 = 1;
        func_800DFEFC(W(&p), 0, 0, 0);
        Send(Entry(), 14);
        CHILD_CHECK(check, std::string(p.name) == "Kept" && p.w32 == 0 && R().w0 == 0 && D_80092CC4 == 1);
        return check.Failures();
    });
}

TEST(NameEntry, TitlesAndTheNextPageWithoutAPreviousOne) {
    // The title depends on fromRecord and then on the mode: 206 for a player, 205 for a record in
    // mode 2 and 204 for one in mode 1. The page that follows is D_800E3F5C when a record is
    // entered with a pak present and the save flag set; the other cases lead to D_800E3F10.
    struct Case {
        const char* name;
        s32 fromRecord, mode, pak, saveFlag;
        s32 title;
        u32 next;
        s32 step;  // D_800E6984 afterwards
    };
    const Case kCases[] = {
        {"a player's name", 0, 0, -1, 1, 206, W(&D_800E3F10), 0},
        {"a record in mode 2", 1, 2, -1, 0, 205, W(&D_800E3F10), 0},
        {"a record, a pak, saving on", 1, 1, 0, 1, 204, W(&D_800E3F5C), 5},
        {"a pak but saving off", 1, 1, 2, 0, 204, W(&D_800E3F10), 0},
    };
    OnEntry([&](fekit::FrontEnd& fe) {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // With no page to return to, name entry has to choose the next page itself, and the
            // single request checked below is that choice.
            frontend::Menu().history[0] = 0;
            R().setup.mode = c.mode;
            sPakPort = c.pak;
            D_800E650C = c.saveFlag;
            // Cleared for each case, so a 5 afterwards must have been written by this acceptance.
            D_800E6984 = 0;
            ProfileRecord& p = R().humans[0];
            std::strcpy(p.name, "Ann");
            func_800DFEFC(W(&p), 0, fe.Text(kLongName), c.fromRecord);
            const std::u16string title = reinterpret_cast<const char16_t*>(GamePtr<const u16>(fe.Text(u32(c.title))));
            CHILD_CHECK(check, TitleText() == title);
            zp2test::ClearWatchedCalls();
            Send(Entry(), 13);
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{c.next, 0}}));
            CHILD_CHECK_EQ(check, D_800E6984, c.step);
        }
        return check.Failures();
    });
}

// ---- the controller layout page ----

u32 Layout(ProfileRecord& p) { return W(&p.buttons); }
// Eleven different single bits, so a swap can be followed without doubt. The table is indexed by
// word and not by menu item: item 3 is word 1, item 4 word 5 and item 8 word 3.
constexpr u32 kDefaults[11] = {0x2000, 0x10, 0x800, 0x400, 0x4000, 0x4, 0x8000, 0x1, 0x2, 0x20, 0x8};

TEST(ControlsPage, PressingAButtonAssignsOrSwapsIt) {
    // Only words that differ from the defaults are listed. With 0x8008 pressed on item 8 the
    // lowest bit, 0x8, wins; word 10 held it and receives word 3's old 0x400, so no button ends up
    // on two actions.
    struct Case {
        const char* name;
        s32 item;
        u32 pressed;
        s32 answer;
        std::vector<std::pair<s32, u32>> changed;  // word index, new value
    };
    // Item 1 is word 0 (Z), item 3 word 1 (R), item 8 word 3 (D-down).
    const Case kCases[] = {
        {"a free button", 1, 0x0200, 1, {{0, 0x0200}}},
        {"another action's button swaps", 1, 0x10, 1, {{0, 0x10}, {1, 0x2000}}},
        {"its own button changes nothing", 3, 0x10, 1, {}},
        {"two buttons: the lowest bit", 8, 0x8000 | 0x0008, 1, {{3, 0x8}, {10, 0x400}}},
        {"the last action", 11, 0x0200, 1, {{10, 0x0200}}},
        {"no button", 1, 0, 0, {}},
        {"only stick bits", 1, 0x50000, 0, {}},
        {"item 0 takes none", 0, 0x8000, 0, {}},
        {"item 12 takes none", 12, 0x8000, 0, {}},
    };
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        ProfileRecord& p = R().humans[0];
        for (const Case& c : kCases) {
            check.Case(c.name);
            std::copy(std::begin(kDefaults), std::end(kDefaults), p.buttons.mask);
            R().w0 = 0;
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, func_800BD754(Layout(p), c.item, c.pressed), c.answer);
            u32 want[11];
            std::copy(std::begin(kDefaults), std::end(kDefaults), want);
            for (const auto& [w, v] : c.changed) want[w] = v;
            CHILD_CHECK(check, std::equal(want, want + 11, p.buttons.mask));
            // The answer, the changed mark and the nudge go together. Pressing a button the action
            // already has still counts as an assignment, although the table stays the same.
            CHILD_CHECK_EQ(check, R().w0, u32(c.answer));
            CHILD_CHECK_EQ(check, WatchedCalls("func_800C5860").size(), size_t(c.answer));
        }
        return check.Failures();
    });
}

TEST(ControlsPage, MessagesAnswerAsThePageNeeds) {
    OnEntry([&](fekit::FrontEnd&) {
        ChildChecks check;
        // A local page is enough for sending messages. The steps below share it and the profile,
        // so their order matters: restoring, for example, starts from the swap made just before.
        FrontEndPage page{};
        page.handler = W(reinterpret_cast<const void*>(&func_800BD958));
        page.count = 14;
        const u32 pw = W(&page);
        ProfileRecord& p = R().humans[2];
        p.port = 2;
        std::copy(std::begin(kDefaults), std::end(kDefaults), p.buttons.mask);
        // The selected player's slot leads to the profile, whose port 2 differs from slot 1. That
        // makes it visible later that renaming selects the port and leaving brings the slot number
        // back.
        D_800E4448[1].profile = W(&p);
        D_80092CC4 = 1;
        D_80092CC8 = 0;
        check.Case("ring parameters");
        RingParameters r{};
        r.outerScale = r.innerScale = 2.0f;
        Send(pw, 15, s32(W(&r)));
        CHILD_CHECK(check, r.outerScale == 2.8f && r.innerScale == 2.0f && r.rowsAbove == 4 && r.rowsBelow == 4);
        check.Case("input: Start never assigns");
        page.cursor[0] = 4;  // word 5
        for (MenuInput& m : D_801820D8) m = {};
        // A is added to Start so that a refusal must come from Start itself; A alone is accepted
        // two steps further on.
        D_801820D8[0].repeat = kStart | kA;
        CHILD_CHECK_EQ(check, Send(pw, 12), 0);
        CHILD_CHECK_EQ(check, p.buttons.mask[5], kDefaults[5]);
        check.Case("input: A is an assignment on an action");
        zp2test::ClearWatchedCalls();
        D_801820D8[0].repeat = kA;
        CHILD_CHECK_EQ(check, Send(pw, 12), 1);
        // A was on word 6, so word 6 takes over the 0x4 that word 5 gives up.
        CHILD_CHECK(check, p.buttons.mask[5] == kA && p.buttons.mask[6] == kDefaults[5]);
        CHILD_CHECK(check, Sounds() == std::vector<s32>{25});
        check.Case("input on item 13 passes");
        page.cursor[0] = 13;
        CHILD_CHECK_EQ(check, Send(pw, 12), 0);
        check.Case("restore copies the eleven defaults");
        std::copy(std::begin(kDefaults), std::end(kDefaults), R().computers[0].buttons.mask);
        // Makes the source differ from the usual table in one word, which proves that the masks
        // are copied from the first computer profile and not from fixed values.
        R().computers[0].buttons.mask[4] = 0x1234;
        R().w0 = 0;
        page.cursor[0] = 12;
        zp2test::ClearWatchedCalls();
        Send(pw, 13);
        CHILD_CHECK(check, std::equal(p.buttons.mask, p.buttons.mask + 11, R().computers[0].buttons.mask));
        CHILD_CHECK(check, R().w0 == 1 && WatchedCalls("func_800C5860").size() == 1 && Requests().empty());
        check.Case("item 0 renames the profile");
        page.cursor[0] = 0;
        zp2test::ClearWatchedCalls();
        Send(pw, 13);
        const auto names = WatchedCalls("func_800DFEFC");
        // No copy target, no format text and no record: the page asks for a plain rename of the
        // selected profile.
        CHILD_CHECK(check, names.size() == 1 && names[0].args == (std::vector<uint64_t>{W(&p), 0, 0, 0}));
        CHILD_CHECK(check, Edited() == std::string(p.name) && D_80092CC4 == p.port);
        Send(Entry(), 14);
        CHILD_CHECK_EQ(check, D_80092CC4, 1);
        check.Case("another item goes back");
        // An action item and the last item behave alike for message 13: both return to D_800E1794.
        // Abandoning with message 14 leads to the same place.
        for (s32 item : {5, 13}) {
            page.cursor[0] = item;
            zp2test::ClearWatchedCalls();
            Send(pw, 13);
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E1794), 1}}));
        }
        zp2test::ClearWatchedCalls();
        Send(pw, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E1794), 1}}));
        check.Case("hint by item");
        for (s32 item = 0; item < 14; ++item) {
            page.cursor[0] = item;
            zp2test::ClearWatchedCalls();
            Send(pw, 2);
            // The eleven action items share hint 137; renaming, restoring and leaving use 148.
            const s32 want = item == 0 || item == 12 || item == 13 ? 148 : 137;
            const auto hints = WatchedCalls("func_800D8100");
            CHILD_CHECK(check, hints.size() == 1 && s32(hints[0].args[0]) == want && u32(hints[0].args[1]) == pw);
        }
        check.Case("captions and help texts by item");
        const s32 captions[14] = {51, 14, 20, 61, 52, 68, 69, 29, 22, 21, 23, 24, 56, 55};
        const s32 help[14] = {39, 36, 37, 44, 40, 41, 43, 38, 46, 45, 47, 48, 42, 203};
        // Runs one item past the fourteen to check the bound: item 14 must answer caption 0 and
        // draw no help text. Message 3 takes its item from D_800E4C78 and message 8 from
        // D_800E4AA0[0], so both are set.
        for (s32 item = 0; item < 15; ++item) {
            D_800E4C78 = item;
            CHILD_CHECK_EQ(check, Send(pw, 3), item < 14 ? captions[item] : 0);
            D_800E4AA0[0] = item;
            zp2test::ClearWatchedCalls();
            Send(pw, 8);
            const auto texts = WatchedCalls("func_800C92DC");
            CHILD_CHECK_EQ(check, texts.size(), item < 14 ? 1u : 0u);
            if (item < 14 && texts.size() == 1) CHILD_CHECK_EQ(check, s32(texts[0].args[0]), help[item]);
        }
        check.Case("button glyphs");
        Send(pw, 0);
        CHILD_CHECK(check, D_800E46A4 != 0);
        // A glyph of -1 means that nothing is drawn. That covers buttons without a picture, an
        // empty mask and masks with two bits such as 0x8001, since the mask has to equal one
        // button exactly.
        const struct {
            u32 button;
            s32 glyph;
        } kGlyphs[] = {{0x4000, 0}, {0x8000, 1}, {0x8, 2}, {0x4, 3}, {0x2, 4}, {0x1, 5}, {0x2000, 7}, {0x20, 8},
                       {0x10, 9},   {0x800, 10}, {0x400, 11}, {0x200, 12}, {0x100, 13}, {0x1000, -1}, {0x40, -1},
                       {0, -1},     {0x8001, -1}, {0x0003, -1}};
        for (const auto& g : kGlyphs) {
            zp2test::ClearWatchedCalls();
            func_800BD864(g.button);
            const auto images = WatchedCalls("func_80074E6C");
            CHILD_CHECK_EQ(check, images.size(), g.glyph < 0 ? 0u : 1u);
            if (images.size() == 1)
                CHILD_CHECK(check, s32(images[0].args[2]) == g.glyph && images[0].args[3] == 0 &&
                                       images[0].args[4] == 64 && images[0].args[5] == 0x10000);
        }
        check.Case("message 7 draws the shown action's button");
        // Follows the whole chain: shown item 3 is word 1, word 1 holds 0x10, and 0x10 is glyph 9.
        D_800E4AA0[0] = 3;  // word 1
        p.buttons.mask[1] = 0x10;
        zp2test::ClearWatchedCalls();
        Send(pw, 7);
        const auto shown = WatchedCalls("func_80074E6C");
        CHILD_CHECK(check, shown.size() == 1 && s32(shown[0].args[2]) == 9);
        // Message 1 clears the word that message 0 filled, so the glyph checks have to come before
        // it.
        Send(pw, 1);
        CHILD_CHECK_EQ(check, D_800E46A4, 0);
        check.Case("a slot without a profile changes nothing");
        // With no profile in the slot, both restoring and assigning must do nothing, and the saved
        // record must not be marked as changed.
        D_800E4448[1].profile = 0;
        R().w0 = 0;
        page.cursor[0] = 12;
        Send(pw, 13);
        page.cursor[0] = 1;
        D_801820D8[0].repeat = kA;
        CHILD_CHECK_EQ(check, Send(pw, 12), 0);
        CHILD_CHECK_EQ(check, R().w0, 0u);
        return check.Failures();
    });
}

// ---- through the real framework ----

using fetest::Press;
using fetest::Until;

TEST(TextEntry, ScriptedPadsRenameAPlayerFromTheControlsPage) {
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    fekit::Archive a = TextArchive();
    a.Put(120, backdrop);
    // Fourteen pictures cover the glyph numbers 0 to 13 that the button drawing can ask for.
    a.Put(105, fekit::PictureBank(fekit::PlainPictures(14, 8, 8)));
    fetest::OnFrontEnd(a, [](fekit::FrontEnd& fe) {
        ChildChecks check;
        Fresh(fe);
        // Must follow Fresh, which switches it off. The other tests just record page requests;
        // this one needs them carried out so that the pages really change.
        fetest::gPassPageRequests = true;
        auto fn = [](auto f) { return W(reinterpret_cast<const void*>(f)); };
        fetest::PageScreen();
        const u32 controls = W(&D_800E1840);
        D_800E1840 = {};
        D_800E1840.handler = fn(&func_800BD958);
        D_800E1840.count = 14;
        D_800E1840.items = zp2test::TestWord(0x11000);
        // The item list gives the ring its fourteen entries, numbered 0 to 13 in the order the
        // page's handler expects.
        for (s32 i = 0; i < 14; ++i) GamePtr<FrontEndItem>(D_800E1840.items)[i] = {u32(i), 0, 0, {}};
        ProfileRecord& p = R().humans[0];
        p = {};
        p.port = 0;
        std::strcpy(p.name, "Old");
        D_800E4448[0].profile = W(&p);
        D_80092CC4 = 0;
        // Set before the screen starts, so that the session begins on the controls page without
        // passing through the menus.
        frontend::Menu().currentPage = controls;
        func_80061FB4(W(&D_800E1F30), -1, 1);
        fekit::Frame();
        CHILD_CHECK(check, Until(controls));
        CHILD_CHECK(check, D_800E46A4 != 0);
        // Item 0 (rename) is where the page opens; A selects it.
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(Entry()));
        CHILD_CHECK_EQ(check, D_80092CDC, 0.5f);
        CHILD_CHECK(check, Edited() == "Old");
        // B twice, then right to the ring's first symbol 'A' and A: "OA".
        fekit::Frame(Press(kB));
        // A frame with no buttons lies between the two presses, so that the second B is a new
        // press and not the first one still held.
        fekit::Frame();
        fekit::Frame(Press(kB));
        fekit::Frame();
        CHILD_CHECK(check, Edited() == "O");
        fekit::Frame(Press(kRight));
        // Gives the ring time to turn before A is pressed. One step right from index 35 wraps to
        // 0, which the next check confirms, so A inserts 'A' and not '9'.
        for (int i = 0; i < 20; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E1EF0.cursor[0], 0);
        fekit::Frame(Press(kA));
        fekit::Frame();
        CHILD_CHECK(check, Edited() == "OA");
        // Start stores the name and goes back to the controls page.
        fekit::Frame(Press(kStart));
        CHILD_CHECK(check, Until(controls));
        // The name reached the profile through the keyboard's callback, which also set both
        // changed marks.
        CHILD_CHECK(check, std::string(p.name) == "OA" && p.w32 == 1 && R().w0 == 1);
        CHILD_CHECK_EQ(check, D_80092CDC, 1.0f);
        CHILD_CHECK_EQ(check, D_80092CC4, 0);
        // Z leaves the keyboard without storing.
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(Entry()));
        // Alters the text before leaving, so the unchanged "OA" at the end shows that Z discarded
        // an edit and did not merely close an untouched page.
        fekit::Frame(Press(kA));
        fekit::Frame();
        fekit::Frame(Press(kZ));
        CHILD_CHECK(check, Until(controls));
        CHILD_CHECK(check, std::string(p.name) == "OA");
        return check.Failures();
    });
}

}  // namespace
