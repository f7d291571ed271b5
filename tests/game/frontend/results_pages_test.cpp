// The results pages over result rows the test lays out: the line layout, the
// views, input blocking while the save runs, where leaving goes, the save
// question and the portraits. The save machine is real; its pak requests,
// the race flow, music and the drawing calls are recorded.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/frontend/framework.h"
#include "tests/support/call_watch.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

// Drives the results page, the save question and the leave confirmation by sending them numbered
// page messages, then compares global state and recorded calls with tables of expected values. The
// fakes stand in for sound, music, pak, race flow and drawing, so a check reads which calls were
// made and with what arguments. OnResults is the way in for the tests: it starts a game thread,
// brings up the front end, resets the shared globals through Fresh and runs the test body there.
// Recorded calls and laid lines pile up until they are cleared, so a case that counts them has to
// clear them before it sends its message.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(void, func_8005C8EC, (s32 out, s32 in), (out, in))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800DEE78, (), ())
ZP2_FAKE(void, func_800DE4B0, (s32 mode), (mode))
ZP2_FAKE(s32, func_800DF2B0, (), ())
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(void, func_80070C88, (s32 a, u32 b), (a, b))
ZP2_FAKE(void, func_80070DC4, (s32 a, u32 b, s32 c, s32 d, u32 e), (a, b, c, d, e))
ZP2_FAKE(void, func_80070E40, (s32 a, u32 b, s32 c, s32 d, s32 e, s32 f, s32 g), (a, b, c, d, e, f, g))
ZP2_FAKE(s32, func_800DD984, (), ())
ZP2_FAKE(s32, func_800DD9A0, (u32 buffer), (buffer))
ZP2_FAKE(void, func_800D8100, (s32 text, s32 owner), (text, owner))
ZP2_FAKE(void, func_80065274, (u32 list), (list))
ZP2_FAKE(void, func_80060960,
         (u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 s, s32 t, u32 c0, u32 c1, u32 c2, u32 c3),
         (list, x, y, w, h, z, s, t, c0, c1, c2, c3))
ZP2_FAKE(void, func_8006114C, (u32 list), (list))
ZP2_FAKE(void, func_80073368, (u32 list), (list))
ZP2_FAKE(void, func_800733A8, (u32 list), (list))
ZP2_FAKE(u32, func_80061894, (s32 id), (id))
ZP2_FAKE(u32, EmitMatrixSlots, (s32 n), (n))
ZP2_FAKE(bool, EmitCommand, (u32 w0, u32 w1), (w0, w1))

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// What the box template laid: its position and both texts, read at the call.
struct Laid {
    s32 x, y;
    std::string left, right;
};
// Grows with each box line drawn. A test that draws more than once clears it before the next draw,
// or the old lines would still be at the front.
std::vector<Laid> sLaid;

}  // namespace

extern "C" {
// Takes the place of the variadic box drawer. Any format is recorded, but the arguments are
// unpacked for the box template alone, because another format may carry a different argument list.
s32 func_80066574(u32, u32 format, ...) {
    va_list ap;
    va_start(ap, format);
    // The template is recognised by its address, not by its text, so an equal string stored
    // elsewhere would not match.
    if (format == GameWord(D_800B69A4)) {
        Laid l{};
        // The reads must follow the template's argument order: x, y, two words that are dropped,
        // then the addresses of the left and right texts. Leaving out one of the dropped reads
        // would shift both texts.
        l.x = va_arg(ap, s32);
        l.y = va_arg(ap, s32);
        (void)va_arg(ap, u32);
        (void)va_arg(ap, u32);
        // The std::string copies the characters now, so a later write to the game's text buffer
        // cannot change what the checks see.
        l.left = GamePtr<const char>(va_arg(ap, u32));
        l.right = GamePtr<const char>(va_arg(ap, u32));
        sLaid.push_back(l);
    }
    va_end(ap);
    zp2test::RecordCall("func_80066574", zp2test::CallArgs(format));
    return 0;
}
// A portrait with the image drawer's corner colours at the call.
void func_80074E6C(u32, u32 bank, s32 n, s32 x, s32 y, s32 scale) {
    // Argument positions matter to the portrait checks: 0 is the bank, 1 the image, 4 the scale
    // and 5 to 8 the corner colours. The colours are globals, so they have to be read here, before
    // another portrait sets its own.
    zp2test::RecordCall("func_80074E6C", zp2test::CallArgs(bank, n, x, y, scale, D_80188E2C, D_80188E30,
                                                          D_80188E34, D_80188E38));
}
// The __wrap_ names are the GNU linker's --wrap convention: references to the plain symbol from
// other object files are sent here. The test binary must be linked with that option for these
// functions.
void __wrap_func_800C92DC(s32 text) { zp2test::RecordCall("func_800C92DC", zp2test::CallArgs(text)); }
void __wrap_func_800C9388(f32 scale) { zp2test::RecordCall("func_800C9388", zp2test::CallArgs(scale)); }
void __real_func_800C9138(u32 page, s32 back);
// Records the page request without carrying it out. The current page therefore stays where it was,
// and a test can go on sending it messages to show that the request isn't repeated.
void __wrap_func_800C9138(u32 page, s32 back) { zp2test::RecordCall("func_800C9138", zp2test::CallArgs(page, back)); }
}

namespace {

u32 W(const void* p) { return GameWord(p); }
// A function pointer doesn't convert to const void* by itself, hence the cast before the address
// becomes a game word.
template <typename T>
u32 Fn(T* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}
// Returns a reference, so assignments such as R().setup.mode = 1 change the game's own record.
SavedRecord& R() { return D_80182EA8; }
u32 ResultsPage() { return W(&D_800E3F10); }
u32 Question() { return W(&D_800E3F5C); }
u32 Leave() { return W(&D_800E3FA8); }

// Rows, racers and profiles in the test's own memory.
ResultRow* sRows = nullptr;
// Null until Fresh points it, like the row and racer pointers, into test memory. Rows writes
// through all three and so can't run earlier.
ProfileRecord* sProfiles = nullptr;
RacerState* sRacers = nullptr;

struct RowSpec {
    s32 bike;
    bool human;
    s32 time = 100;
};

// Builds matching row, profile and racer records, links them by game address and sets the row
// count. Records past the new count keep their old contents. A test that needs extra fields, such
// as points or lap times, sets them afterwards, since this clears the records it fills.
void Rows(const std::vector<RowSpec>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        sProfiles[i] = {};
        sProfiles[i].human = rows[i].human ? 1 : 0;
        // The record was just zeroed, so this one letter is already a terminated name: row 0 is
        // "A", row 1 is "B".
        sProfiles[i].name[0] = char('A' + i);
        sRacers[i] = {};
        sRows[i] = {};
        sRows[i].racer = s32(i);
        sRows[i].profile = W(&sProfiles[i]);
        sRows[i].state = W(&sRacers[i]);
        sRows[i].time = rows[i].time;
        sRows[i].fastestLap = -1;
        sRows[i].bike = rows[i].bike;
        // The display order starts out the same as the row order. The standings test swaps these
        // entries after calling Rows, because a later call would put them back.
        D_800E6490[i] = W(&sRows[i]);
    }
    D_800E6484 = W(sRows);
    D_800E64B0 = s32(rows.size());
}

// Rebuilds a page from zero with its real handler and an item list at the given offset in test
// memory. Zeroing the page also puts its cursor back to 0.
void Page(FrontEndPage& page, s32 (*handler)(u32, u32, s32, s32, s32), u32 items, const std::vector<u32>& words) {
    page = {};
    page.handler = Fn(handler);
    page.items = zp2test::TestWord(items);
    page.count = s32(words.size());
    for (size_t i = 0; i < words.size(); ++i) GamePtr<FrontEndItem>(page.items)[i] = {words[i], 0, 0, {}};
}

// Puts the globals the pages read into a known start: one human row, view 0, no turn running,
// nothing pending and save state 10, in which input is open and a pending item may run. Tests
// change only what their case needs.
void Fresh() {
    // Rows, profiles, racers and page items get separate stretches of test memory, 0x1000 apart.
    // An array that outgrew its stretch would run into the next one.
    sRows = GamePtr<ResultRow>(zp2test::TestWord(0x50000));
    sProfiles = GamePtr<ProfileRecord>(zp2test::TestWord(0x51000));
    sRacers = GamePtr<RacerState>(zp2test::TestWord(0x52000));
    // The cursor position selects the action: 0 leaves, 1 starts the next race, 2 opens the track
    // page and 3 the bikes page.
    Page(D_800E3F10, &func_800D2F2C, 0x53000, {1, 2, 3, 4});
    Page(D_800E3F5C, &func_800D39E0, 0x53100, {1, 0});
    Page(D_800E3FA8, &func_800D3E24, 0x53200, {1, 0});
    R().setup = {};
    R().tournamentVariant = 0;
    D_800E1F30 = {};
    D_800E4A9C = 0;
    D_800E6984 = 10;
    D_800E64BC = D_800E64B8 = 0;
    D_800E64C0 = 0;
    // A negative value keeps the points-needed text off the standings.
    D_800E64C8 = -1;
    D_800E64CC = 0;
    D_800E64D0 = D_800E64D4 = D_800E64D8 = D_800E64DC = D_800E651C = 0;
    D_800E6510 = 3;
    D_800E6548 = 0;
    D_800E6540 = 0;
    D_800E655C = 128;
    // Two separate handles, one for each portrait bank, so that the portrait test can tell which
    // bank an image was drawn from.
    D_800E64B4 = u16(func_80063730(64));
    D_800E64B6 = u16(func_80063730(64));
    Rows({{0, true}});
    sLaid.clear();
    // Comes last so that calls made during the set-up don't count in the test's checks.
    zp2test::ClearWatchedCalls();
}

// Runs the body on a game thread and expects exit code 0. The body returns its ChildChecks failure
// count, so a failed check inside turns into a failed expectation here, with the captured output
// as its message. Checks in the body use the CHILD_CHECK macros for that reason.
void OnResults(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread([&] {
        // The front end object has to outlive the body, and Fresh comes after it so that the
        // test's pages and values are the ones left standing.
        fekit::FrontEnd fe{fekit::Archive()};
        Fresh();
        return body();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

// The meaning of x depends on the message: 16 and 19 take the game address of a block to work on,
// while the others here leave it at 0.
s32 Send(u32 page, s32 message, s32 x = 0, s32 index = 0) { return PageMessage(page, message, x, index); }
// Clears the input of all controllers, gives the first one the buttons as both pressed and
// repeating, and sends the input message. The result is 1 when the page used the key and 0 when it
// didn't.
s32 Key(u32 buttons) {
    for (MenuInput& m : D_801820D8) m = {};
    D_801820D8[0].repeat = D_801820D8[0].pressed = buttons;
    return Send(ResultsPage(), 12);
}
// Collects one argument from each recorded call of a function, in call order. An empty result
// means the function wasn't called, so one comparison checks count, order and values together.
std::vector<s32> Ints(const std::string& name, size_t arg = 0) {
    std::vector<s32> out;
    for (const WatchedCall& c : WatchedCalls(name)) out.push_back(s32(c.args[arg]));
    return out;
}
// Page requests as pairs of page address and back flag: 0 for opening a page, 1 for returning to
// one.
std::vector<std::pair<u32, s32>> Requests() {
    std::vector<std::pair<u32, s32>> out;
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}

// ---- lines ----

TEST(ResultsLines, LayoutByLineCount) {
    struct Case {
        s32 lines;
        f32 scale;
        s32 spacing;
    };
    const Case kCases[] = {{1, 0.5f, 30},  {2, 0.42f, 30}, {3, 0.40f, 28}, {4, 0.39f, 26},
                           {5, 0.35f, 22}, {6, 0.35f, 22}, {7, 0.35f, 22}, {8, 0.35f, 22}};
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.lines).c_str());
            // Both start at values no layout uses, so an output that was never written shows up as
            // -1.
            f32 scale = -1.0f;
            s32 spacing = -1;
            func_800CF920(c.lines, W(&scale), W(&spacing));
            CHILD_CHECK(check, scale == c.scale && spacing == c.spacing);
        }
        check.Case("no lines: nothing written");
        f32 scale = -1.0f;
        s32 spacing = -1;
        func_800CF920(0, W(&scale), W(&spacing));
        // Nine is one more than the largest layout. Like zero, it must leave both outputs alone.
        func_800CF920(9, W(&scale), W(&spacing));
        CHILD_CHECK(check, scale == -1.0f && spacing == -1);
        return check.Failures();
    });
}

// A single row is laid out as if there were three lines, which gives a spacing of 28 and puts the
// lines at 92, 120 and 148. The row takes 120; in time trial the record below it takes 148.
TEST(ResultsLines, OneRowIsThreeLinesAndTheRecordPanelFillsLinesOneAndTwo) {
    OnResults([] {
        ChildChecks check;
        check.Case("race order: the row on the middle line of three");
        R().setup.mode = 0;
        Rows({{0, true, 3725}});
        Send(ResultsPage(), 8);
        // Three lines at spacing 28 around 120: the middle one at 120.
        CHILD_CHECK(check, sLaid.size() == 1 && sLaid[0].y == 120 && sLaid[0].right == "1:02.08");
        check.Case("time trial: this race's lap on line 1, the record on line 2");
        sLaid.clear();
        R().setup.mode = 1;
        sRacers[0].lapTimes[1] = 3725;
        // The panel is expected to show 3600, the smaller of the two laps set here, as 1:00.00.
        // The zeros left in the other lap slots must not be taken for a faster lap.
        sRacers[0].lapTimes[2] = 3600;
        const s32 before = 4000;
        // 4000 sixtieths are 66.666 seconds, shown as 1:06.66: hundredths are cut off, not rounded
        // up.
        D_800E6530.time = before;
        std::strcpy(D_800E6530.name, "OLD");
        Send(ResultsPage(), 8);
        CHILD_CHECK_EQ(check, sLaid.size(), 2u);
        if (sLaid.size() == 2) {
            CHILD_CHECK(check, sLaid[0].y == 120 && sLaid[0].right == "1:00.00" && sLaid[0].left == "A");
            CHILD_CHECK(check, sLaid[1].y == 148 && sLaid[1].left == "OLD" && sLaid[1].right == "1:06.66");
        }
        check.Case("arena battle: one line");
        sLaid.clear();
        R().setup.mode = 5;
        // In this mode the right-hand text is the time followed by the energy as a whole
        // percentage.
        sRacers[0].energy = 42.0f;
        Send(ResultsPage(), 8);
        CHILD_CHECK(check, sLaid.size() == 1 && sLaid[0].y == 120 && sLaid[0].right == "1:02.08 42%");
        return check.Failures();
    });
}

TEST(ResultsLines, ColoursShadedAndBlinking) {
    OnResults([] {
        ChildChecks check;
        // y 0 and line 0: unchanged; lower lines dim; the alpha kept.
        CHILD_CHECK_EQ(check, func_800CF628(0x80FFFFFF, 0, 0), 0x80FFFFFFu);
        CHILD_CHECK_EQ(check, func_800CF628(0x80FFFFFF, 0, 3), 0x80FDFDFDu);
        CHILD_CHECK_EQ(check, func_800CF628(0x00808080, 300, 0), 0x00808080u);
        D_80092B5C = 0;  // sin 0: halfway
        // Halfway between 00 and FE is 7F for each colour byte. The alpha comes out as FF although
        // both inputs have 00 there.
        CHILD_CHECK_EQ(check, func_800CF778(0x000000, 0xFEFEFE), 0xFF7F7F7Fu);
        return check.Failures();
    });
}

TEST(ResultsLines, StandingsCountThisRacesPointsOntoTheTotal) {
    // Elapsed frames since the count began, with the right-hand text expected on each line.
    struct Case {
        s32 elapsed;
        std::string first, second;
    };
    // The leader earned 8 (total 20), the second 3 (total 3): one point a
    // step, the first after 40 frames, then every 30.
    const Case kCases[] = {{0, "1. +8 12", "2. +3 0"},  {39, "1. +8 12", "2. +3 0"}, {40, "1. +7 13", "2. +2 1"},
                           {70, "1. +6 14", "2. +1 2"},  {100, "1. +5 15", "2. 3"},   {250, "1. 20", "2. 3"}};
    OnResults([&] {
        ChildChecks check;
        R().setup.mode = 0;
        D_800E64DC = 2;
        Rows({{0, true}, {1, false}});
        sRows[0].points = 3;
        sProfiles[0].w0 = 3;
        sRows[1].points = 8;
        sProfiles[1].w0 = 20;
        // Standings order: the second row leads.
        D_800E6490[0] = W(&sRows[1]);
        D_800E6490[1] = W(&sRows[0]);
        D_800E64F0 = -1;
        D_80092B5C = 1000;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.elapsed).c_str());
            // The elapsed time is counted from the start held in D_800E64F0, or from 1000 while
            // that is still negative. The first case has 0 elapsed, so both give the same start.
            D_80092B5C = (D_800E64F0 < 0 ? 1000 : D_800E64F0) + c.elapsed;
            sLaid.clear();
            Send(ResultsPage(), 8);
            CHILD_CHECK(check, sLaid.size() == 2 && sLaid[0].left == "B" && sLaid[0].right == c.first &&
                                   sLaid[1].left == "A" && sLaid[1].right == c.second);
        }
        return check.Failures();
    });
}

TEST(ResultsLines, ColumnHeadingsByModeAndView) {
    struct Case {
        s32 mode, view;
        f32 angle, progress;
        std::vector<s32> texts;
    };
    // The numbers are text ids in drawing order. Angles of 89 and 271 still show the headings and
    // 91 doesn't, so they are hidden while the face is turned away. They are also missing at the
    // very start of the transition, at progress 0.02, and in modes 1 and 2.
    const Case kCases[] = {
        {0, 0, 0.0f, 1.0f, {220, 231}}, {0, 1, 0.0f, 1.0f, {219}},     {0, 2, 0.0f, 1.0f, {230, 225}},
        {3, 2, 0.0f, 1.0f, {228}},      {4, 1, 0.0f, 1.0f, {228}},     {4, 0, 0.0f, 1.0f, {230}},
        {5, 0, 0.0f, 1.0f, {209, 208}}, {1, 0, 0.0f, 1.0f, {}},        {2, 1, 0.0f, 1.0f, {}},
        {0, 0, 89.0f, 1.0f, {220, 231}}, {0, 0, 91.0f, 1.0f, {}},      {0, 0, 271.0f, 1.0f, {220, 231}},
        {0, 0, 0.0f, 0.02f, {}},
    };
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.mode) + " " + std::to_string(c.view) + " " + std::to_string(c.angle)).c_str());
            R().setup.mode = c.mode;
            D_800E64DC = c.view;
            D_800E64E4 = c.angle;
            D_800E1F78 = c.progress;
            zp2test::ClearWatchedCalls();
            // Calls the heading drawer directly, so the texts that the rest of the page draws
            // don't get into the list.
            func_800D1FC8();
            CHILD_CHECK(check, Ints("func_80061894") == c.texts);
        }
        return check.Failures();
    });
}

TEST(ResultsLines, ThePasswordInContestsAndThePointsNeededOnTheStandings) {
    struct Case {
        s32 mode, view, needed;
        std::vector<s32> texts;
    };
    // Id 194 is the password and 226 the points needed. Mode 6 shows the password on view 0 and
    // the points on view 2, while mode 10 shows the password on view 2 even though points are set.
    // A needed value of -1 hides the points, and so does any view but the standings in mode 0.
    const Case kCases[] = {{6, 0, 12, {194}}, {6, 2, 12, {226}}, {9, 2, -1, {}},   {10, 2, 3, {194}},
                           {0, 2, 5, {226}},  {0, 2, -1, {}},    {0, 0, 5, {}}};
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.mode) + " " + std::to_string(c.view)).c_str());
            R().setup.mode = c.mode;
            D_800E64DC = c.view;
            D_800E64C8 = c.needed;
            zp2test::ClearWatchedCalls();
            Send(ResultsPage(), 8);
            std::vector<s32> texts;
            // The full page draw may ask for other texts as well; only these two ids matter here.
            for (s32 t : Ints("func_80061894"))
                if (t == 194 || t == 226) texts.push_back(t);
            CHILD_CHECK(check, texts == c.texts);
        }
        check.Case("the ring's place and scales by the transition");
        RingDrawBlock b{};
        D_800E1F78 = 1.0f;
        // The handler fills the block through the address passed in x. At progress 1 the face is
        // moved and enlarged; at progress 0 the same block must come back with no offset and both
        // scales at 1.
        Send(ResultsPage(), 19, s32(W(&b)));
        CHILD_CHECK(check, b.faceOffset[0] == -36.0f && b.faceOffset[1] == 32.0f && b.faceOffset[2] == 0.0f);
        CHILD_CHECK_NEAR(check, b.bandScale, 2.9f, 1e-5);
        CHILD_CHECK_NEAR(check, b.faceScale, 2.15f, 1e-5);
        D_800E1F78 = 0.0f;
        Send(ResultsPage(), 19, s32(W(&b)));
        CHILD_CHECK(check, b.faceOffset[0] == 0.0f && b.bandScale == 1.0f && b.faceScale == 1.0f);
        return check.Failures();
    });
}

// ---- views ----

TEST(ResultsViews, CButtonsTurnAndWrapWithTheMoveSound) {
    // The pages field is the highest view number, not the number of views: with 2 the views are 0,
    // 1 and 2.
    struct Case {
        s32 pages, from;
        u32 key;
        s32 to;
    };
    // Bits 0x1 and 0x4 go forward, 0x2 and 0x8 go back. With pages at 2, forward from 2 wraps to 0
    // and back from 0 wraps to 2.
    const Case kCases[] = {{2, 2, 0x1, 0}, {2, 0, 0x2, 2}, {2, 0, 0x4, 1}, {2, 1, 0x8, 0}, {1, 1, 0x1, 0}, {1, 0, 0x2, 1}};
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.pages) + " pages from " + std::to_string(c.from)).c_str());
            D_800E64CC = c.pages;
            D_800E64DC = c.from;
            // Cleared for each case, so that the 1 checked below can only come from this key
            // press.
            D_800E651C = 0;
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, Key(c.key), 1);
            // The key only sets the target view and starts the turn; the view itself changes
            // later, when the ring has turned.
            CHILD_CHECK(check, D_800E64D8 == c.to && D_800E651C == 1);
            CHILD_CHECK(check, Ints("func_8005CCE0") == std::vector<s32>{16});
        }
        check.Case("no views to turn to");
        D_800E64CC = 0;
        D_800E651C = 0;
        CHILD_CHECK_EQ(check, Key(0x1), 0);
        CHILD_CHECK_EQ(check, D_800E651C, 0);
        return check.Failures();
    });
}

TEST(ResultsViews, TheLineScaleShrinksWhileTurningAndTheTurnEndsOnTheNewView) {
    OnResults([] {
        ChildChecks check;
        Send(ResultsPage(), 0);
        D_800E64CC = 2;
        Key(0x1);
        s32 updates = 0;
        // The scale goes down to 0.25 and stops there. The limit of 100 keeps a scale that never
        // arrives from hanging the test.
        while (D_800E6514 > 0.25f && updates < 100) {
            Send(ResultsPage(), 2);
            ++updates;
        }
        CHILD_CHECK_EQ(check, updates, 15);
        CHILD_CHECK_EQ(check, D_800E6514, 0.25f);
        // The ring's face turns edge-on and comes round on view 1.
        CarouselRing ring{};
        s32 steps = 0;
        // The turn moves on with message 16, not with the updates above, and ends when D_800E651C
        // is cleared. By then view 1 is current and marked as seen, while view 2 is still unseen.
        while (D_800E651C != 0 && steps < 400) {
            CHILD_CHECK_EQ(check, Send(ResultsPage(), 16, s32(W(&ring))), 1);
            ++steps;
        }
        CHILD_CHECK(check, D_800E64DC == 1 && D_800E64D0 == 1 && D_800E64D4 == 0 && steps > 1);
        // Once the turn is over the scale grows again, and as many updates as it took to shrink
        // bring it back to exactly 1.
        for (s32 i = 0; i < 15; ++i) Send(ResultsPage(), 2);
        CHILD_CHECK_EQ(check, D_800E6514, 1.0f);
        return check.Failures();
    });
}

// Selecting an item either leaves it pending or, if a view the player should see is still unseen,
// turns to that view and leaves nothing pending. The player then has to select again.
TEST(ResultsViews, SelectTurnsToAViewNotYetSeenFirst) {
    struct Case {
        const char* name;
        s32 mode, pages, seen1, seen2, continues;
        u32 item;
        s32 pending, turnTo;  // -1: no turn
    };
    // Pending 1 is leaving and 2 the next race. Mode 6 with view 2 unseen turns to 2; mode 4 turns
    // to view 1 instead. Leaving turns first only when the series isn't continuing, and mode 0
    // with a single extra view goes straight on.
    const Case kCases[] = {
        {"next race, standings unseen", 6, 2, 0, 0, 1, 1, 0, 2},
        {"next race, standings seen", 6, 2, 1, 1, 1, 1, 2, -1},
        {"leave while not continuing", 6, 2, 0, 0, 0, 0, 0, 2},
        {"leave while continuing", 6, 2, 0, 0, 1, 0, 1, -1},
        {"mode 4: the points view first", 4, 1, 0, 0, 1, 1, 0, 1},
        {"mode 4, points seen", 4, 1, 1, 0, 1, 1, 2, -1},
        {"one view: straight on", 0, 1, 0, 0, 1, 1, 2, -1},
    };
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            R().setup.mode = c.mode;
            D_800E64CC = c.pages;
            D_800E64D0 = c.seen1;
            D_800E64D4 = c.seen2;
            D_800E64C0 = c.continues;
            D_800E651C = 0;
            // 9 is no valid pending item, so an expected 0 proves that the handler wrote it.
            D_800E64BC = 9;
            D_800E3F10.cursor[0] = s32(c.item);
            zp2test::ClearWatchedCalls();
            Send(ResultsPage(), 13);
            CHILD_CHECK_EQ(check, D_800E64BC, c.pending);
            CHILD_CHECK_EQ(check, D_800E651C, c.turnTo >= 0 ? 1 : 0);
            if (c.turnTo >= 0) CHILD_CHECK_EQ(check, D_800E64D8, c.turnTo);
            CHILD_CHECK(check, Ints("func_8005CCE0") == std::vector<s32>{25});
        }
        return check.Failures();
    });
}

TEST(ResultsViews, BikesAndTrackItemsOpenTheirPagesAndHandTheSongBack) {
    struct Case {
        const char* name;
        s32 mode, variant, outcome;
        u32 item;
        const FrontEndPage* page;
        bool songBack;
    };
    // Song 21 comes back only in the cases with outcome 1; outcomes 0 and -1 leave the music
    // alone. Mode 5, and mode 11 with variant 3, open the arena page in place of the track page.
    const Case kCases[] = {
        {"bikes after a win", 0, 0, 1, 3, &D_800E1794, true},
        {"bikes after a neutral race", 0, 0, 0, 3, &D_800E1794, false},
        {"track", 0, 0, 0, 2, &D_800E3D28, false},
        {"arena battle: the arena page", 5, 0, -1, 2, &D_800E3D94, false},
        {"arena tournament", 11, 3, 1, 2, &D_800E3D94, true},
    };
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            R().setup.mode = c.mode;
            R().tournamentVariant = c.variant;
            D_800E6548 = c.outcome;
            D_800E3C70 = 0;
            D_800E0084 = 0;
            D_800E3F10.cursor[0] = s32(c.item);
            zp2test::ClearWatchedCalls();
            Send(ResultsPage(), 13);
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(c.page), 0}}));
            CHILD_CHECK(check, Ints("func_8005C88C") == (c.songBack ? std::vector<s32>{21} : std::vector<s32>{}));
            const bool bikes = c.page == &D_800E1794;
            // Each of the two pages has its own flag, and opening one must leave the other's at 0.
            CHILD_CHECK_EQ(check, D_800E0084, bikes ? 1 : 0);
            CHILD_CHECK_EQ(check, D_800E3C70, bikes ? 0 : 1);
        }
        return check.Failures();
    });
}

// ---- saving ----

TEST(ResultsSaving, InputIsBlockedWhileTheSaveRunsAndThePromptFades) {
    OnResults([] {
        ChildChecks check;
        std::vector<s32> blocked, question, prompt;
        for (s32 state = 0; state <= 11; ++state) {
            D_800E6984 = state;
            // The answer to message 25 is 1 when input is blocked and 0 when it's let through.
            blocked.push_back(Send(ResultsPage(), 25, 0, -1));
            question.push_back(Send(Question(), 25, 0, -1));
            // Starts between the ends of the fade, so one update can show either direction: 116 is
            // a step of 16 up, 84 a step of 16 down.
            D_800E655C = 100;
            // Nothing pending, so the machine's steps are harmless here.
            D_800E64BC = 0;
            const s32 keep = D_800E6984;
            Send(ResultsPage(), 2);
            D_800E6984 = keep;
            prompt.push_back(D_800E655C);
        }
        // The position in each list is the save state. Input to the results is open in states 1,
        // 10 and 11. The question is open in state 5 as well, the state in which it waits for its
        // answer.
        CHILD_CHECK(check, blocked == (std::vector<s32>{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
        CHILD_CHECK(check, question == (std::vector<s32>{1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0}));
        CHILD_CHECK(check, prompt == (std::vector<s32>{84, 84, 116, 116, 116, 116, 116, 116, 116, 84, 84, 84}));
        return check.Failures();
    });
}

// A selected item is only stored; the update message carries it out, and only when the save state
// and the page transition allow it. It's cleared as it runs, so further updates don't repeat it.
TEST(ResultsSaving, ThePendingItemRunsOnceSavingHasFinished) {
    OnResults([] {
        ChildChecks check;
        check.Case("next race: waits while the write runs");
        D_800E6984 = 7;
        D_800E64BC = 2;
        Send(ResultsPage(), 2);
        CHILD_CHECK(check, WatchedCalls("func_800DEE78").empty());
        D_800E6984 = 10;
        Send(ResultsPage(), 2);
        Send(ResultsPage(), 2);
        CHILD_CHECK_EQ(check, WatchedCalls("func_800DEE78").size(), 1u);
        CHILD_CHECK(check, D_800E64B8 == 1 && D_800E64BC == 0);
        check.Case("not while the page is going out");
        // The flag D_800E64B8 is still 1 from the case before, and the pending leave must run all
        // the same once the page is no longer going out.
        D_800E64BC = 1;
        D_800E4A9C = 2;
        zp2test::ClearWatchedCalls();
        Send(ResultsPage(), 2);
        CHILD_CHECK_EQ(check, D_800E64BC, 1);
        D_800E4A9C = 0;
        Send(ResultsPage(), 2);
        CHILD_CHECK_EQ(check, D_800E64BC, 0);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 0}}));
        check.Case("leaving with no pak: looked for once more");
        for (u32 item : {1u, 2u}) {
            D_800E6984 = 1;
            // With no other views there's no turn to hold the selection back.
            D_800E64CC = 0;
            D_800E3F10.cursor[0] = s32(item == 1 ? 0 : 1);
            Send(ResultsPage(), 13);
            CHILD_CHECK_EQ(check, D_800E6984, 2);
        }
        D_800E6984 = 1;
        // Opening the track page is not leaving, so it must not start another search: the state
        // stays at 1.
        D_800E3F10.cursor[0] = 2;
        Send(ResultsPage(), 13);
        CHILD_CHECK_EQ(check, D_800E6984, 1);
        return check.Failures();
    });
}

TEST(ResultsSaving, TheHintFollowsTheSaveState) {
    OnResults([] {
        ChildChecks check;
        struct Case {
            s32 state;
            u32 text;
        };
        // A hint is either the address of a string or a small text id, as with 139 for state 3.
        // States 0 and 10 share one string.
        for (const Case& c : {Case{0, W(D_800E6580)}, Case{10, W(D_800E6580)}, Case{1, W(D_800E6780)},
                              Case{9, W(D_800E6990)}, Case{3, 139u}}) {
            check.Case(std::to_string(c.state).c_str());
            D_800E6984 = c.state;
            D_800E64BC = 0;
            zp2test::ClearWatchedCalls();
            const s32 keep = D_800E6984;
            Send(ResultsPage(), 2);
            D_800E6984 = keep;
            const auto pushed = WatchedCalls("func_800D8100");
            CHILD_CHECK(check, pushed.size() == 1 && u32(pushed[0].args[0]) == c.text &&
                                   u32(pushed[0].args[1]) == ResultsPage());
        }
        return check.Failures();
    });
}

// Calls the leave routine directly and follows it to one of two ends: a page request, or the front
// end entered again with the stored entry state. Either way the pending item is cleared and
// D_800E64B8 is set.
TEST(ResultsLeave, RoutingByModeAndEntryState) {
    struct Case {
        const char* name;
        s32 mode, continues, further, entry;
        const FrontEndPage* page;  // opened; null: the front end re-entered
        s32 song;  // -1 none
        s32 reentered;
    };
    // With more races to come, modes 11 and 3 open the confirmation and leave the music alone.
    // Mode 0 skips the confirmation even then. Entry states 5 and 6 ask for no page and are passed
    // on unchanged.
    const Case kCases[] = {
        {"tournament over", 11, 1, 0, 3, &D_800E40B8, 22, -1},
        {"tournament goes on", 11, 1, 1, 3, &D_800E3FA8, -1, -1},
        {"multi-player continuing", 3, 1, 1, 3, &D_800E3FA8, -1, -1},
        {"contest lost", 6, 0, 0, 5, nullptr, -1, 5},
        {"contest won", 6, 0, 0, 6, nullptr, -1, 6},
        {"single race", 0, 1, 1, 3, &D_800E3848, 21, -1},
        {"multi-player not continuing", 4, 0, 1, 3, &D_800E3848, 21, -1},
    };
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            R().setup.mode = c.mode;
            D_800E64C0 = c.continues;
            D_800E6510 = c.entry;
            // Sets what the faked call reports about further races, which is what separates a
            // finished tournament from one that goes on.
            zp2test::SetAnswers("func_800DF2B0", {uint64_t(c.further)});
            D_800E64B8 = 0;
            D_800E64BC = 1;
            zp2test::ClearWatchedCalls();
            func_800D2E34();
            CHILD_CHECK(check, D_800E64B8 == 1 && D_800E64BC == 0);
            if (c.page != nullptr)
                CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(c.page), 0}}));
            else
                CHILD_CHECK(check, Requests().empty());
            CHILD_CHECK(check, Ints("func_800C0810") == (c.reentered >= 0 ? std::vector<s32>{c.reentered}
                                                                         : std::vector<s32>{}));
            CHILD_CHECK(check, Ints("func_8005C88C") == (c.song >= 0 ? std::vector<s32>{c.song} : std::vector<s32>{}));
            if (c.song >= 0) CHILD_CHECK(check, Ints("func_8005C8EC") == std::vector<s32>{30});
        }
        return check.Failures();
    });
}

// Item 0 leaves, by the page or the front end state that the entry value selects. Item 1 returns
// to the results, and so does message 14 whatever the cursor is on; D_800E64B8 then stays 0.
TEST(ResultsLeave, TheConfirmationLeavesOnItsFirstItemOnly) {
    struct Case {
        s32 entry, item, message;
        const FrontEndPage* page;
        s32 reentered;
    };
    const Case kCases[] = {{3, 0, 13, &D_800E3848, -1}, {5, 0, 13, nullptr, 5}, {3, 1, 13, &D_800E3F10, -1},
                           {3, 0, 14, &D_800E3F10, -1}};
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case((std::to_string(c.entry) + " " + std::to_string(c.item) + " " + std::to_string(c.message)).c_str());
            D_800E6510 = c.entry;
            D_800E3FA8.cursor[0] = c.item;
            D_800E64B8 = 0;
            zp2test::ClearWatchedCalls();
            Send(Leave(), c.message);
            const bool back = c.page == &D_800E3F10;
            if (c.page != nullptr)
                CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(c.page), back ? 1 : 0}}));
            CHILD_CHECK(check, Ints("func_800C0810") == (c.reentered >= 0 ? std::vector<s32>{c.reentered}
                                                                         : std::vector<s32>{}));
            CHILD_CHECK_EQ(check, D_800E64B8, back ? 0 : 1);
        }
        return check.Failures();
    });
}

TEST(ResultsSaving, TheQuestionKeepsOrClearsTheFlagsAndAdvancesTheState) {
    struct Case {
        const char* name;
        s32 message, item;
        bool keep;
    };
    const Case kCases[] = {{"yes", 13, 0, true}, {"no", 13, 1, false}, {"back", 14, 0, false}};
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Entering the page makes it ready for a new answer. Without this the later cases
            // would meet a question that was already answered.
            Send(Question(), 0);
            D_800E6984 = 5;
            // All four start at 1, so that a cleared flag can be told from one that was kept. The
            // last is cleared whatever the answer; the other three only by no or back.
            D_800E64FC = D_800E6500 = D_800E6504 = D_800E650C = 1;
            D_800E3F5C.cursor[0] = c.item;
            Send(Question(), c.message);
            CHILD_CHECK_EQ(check, D_800E6984, 6);
            CHILD_CHECK_EQ(check, D_800E650C, 0);
            const s32 flags = c.keep ? 1 : 0;
            CHILD_CHECK(check, D_800E64FC == flags && D_800E6500 == flags && D_800E6504 == flags);
            // Answered once: a second answer changes nothing.
            Send(Question(), 13);
            Send(Question(), 14);
            CHILD_CHECK_EQ(check, D_800E6984, 6);
        }
        check.Case("once saved: back to the results, or the pending leave");
        D_800E6984 = 10;
        D_800E64BC = 0;
        zp2test::ClearWatchedCalls();
        Send(Question(), 2);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{ResultsPage(), 1}}));
        // Once: the page change takes several updates.
        Send(Question(), 2);
        CHILD_CHECK_EQ(check, Requests().size(), 1u);
        // Entered again so that the question can be answered and can ask for a page once more.
        // This time leaving is pending, so the finished save goes on to the leave page and not
        // back to the results.
        Send(Question(), 0);
        D_800E6984 = 5;
        Send(Question(), 13);
        D_800E6984 = 10;
        D_800E64BC = 1;
        R().setup.mode = 0;
        zp2test::ClearWatchedCalls();
        Send(Question(), 2);
        Send(Question(), 2);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 0}}));
        check.Case("help by mode");
        zp2test::ClearWatchedCalls();
        R().setup.mode = 1;
        Send(Question(), 8);
        R().setup.mode = 6;
        Send(Question(), 8);
        // Mode 1 gets help text 52 and mode 6 gets 51.
        CHILD_CHECK(check, Ints("func_800C92DC") == (std::vector<s32>{52, 51}));
        return check.Failures();
    });
}

// ---- portraits ----

TEST(ResultsPortraits, ImagesByBikeChoiceAndRider) {
    struct Case {
        const char* name;
        s32 mode, view;
        std::vector<RowSpec> rows;
        std::vector<std::pair<u32, s32>> images;  // bank handle, image
    };
    // 7 and 9 stand for the first and second bank. A human's choice below 13 is the image number
    // itself and a computer's has 13 added: 3 gives 16, 12 gives 25. Choices 13 to 25 use the
    // second bank less 13, with nothing added for computers, so 25 gives 12. From 26 on nothing is
    // drawn, and the next row still gets its portrait.
    const Case kCases[] = {
        {"humans at the choice, computers 13 on", 0, 0, {{3, true}, {3, false}, {12, false}}, {{7, 3}, {7, 16}, {7, 25}}},
        {"second riders from the other bank", 0, 0, {{13, true}, {25, false}}, {{9, 0}, {9, 12}}},
        {"duel: every line as a human", 10, 0, {{2, true}, {5, false}}, {{7, 2}, {7, 5}}},
        {"points view: as humans", 3, 2, {{4, false}, {6, true}}, {{7, 4}, {7, 6}}},
        {"a choice past the banks: none", 0, 0, {{26, true}, {1, true}}, {{7, 1}}},
    };
    OnResults([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            R().setup.mode = c.mode;
            D_800E64DC = c.view;
            Rows(c.rows);
            zp2test::ClearWatchedCalls();
            Send(ResultsPage(), 7);
            std::vector<std::pair<u32, s32>> got;
            for (const WatchedCall& w : WatchedCalls("func_80074E6C")) {
                const u32 bank = u32(w.args[0]);
                // Turns the bank address back into the table's 7 or 9. A bank that is neither
                // gives 0 and fails the comparison.
                got.push_back({bank == func_800639B0(D_800E64B4) ? 7u : bank == func_800639B0(D_800E64B6) ? 9u : 0u,
                               s32(w.args[1])});
                CHILD_CHECK_EQ(check, s32(w.args[4]), 0xC000);
                CHILD_CHECK(check, u32(w.args[5]) == 0x40FFFFFF && u32(w.args[6]) == 0xC0FFFFFF &&
                                       u32(w.args[7]) == 0xC0FFFFFF && u32(w.args[8]) == 0x40FFFFFF);
            }
            CHILD_CHECK(check, got == c.images);
        }
        check.Case("time trial: the first portrait's corners reversed, the holder on line 2");
        R().setup.mode = 1;
        Rows({{4, true}});
        // The record holder's choice 17 lies in the second bank, as image 4, the same number as
        // the player's own image in the first.
        D_800E6530.bike = 17;
        D_8009334C = 0;
        zp2test::ClearWatchedCalls();
        Send(ResultsPage(), 7);
        const auto drawn = WatchedCalls("func_80074E6C");
        CHILD_CHECK_EQ(check, drawn.size(), 2u);
        if (drawn.size() == 2) {
            CHILD_CHECK(check, s32(drawn[0].args[1]) == 4 && u32(drawn[0].args[5]) == 0xC0FFFFFF &&
                                   u32(drawn[0].args[6]) == 0x40FFFFFF && u32(drawn[0].args[7]) == 0x40FFFFFF &&
                                   u32(drawn[0].args[8]) == 0xC0FFFFFF);
            CHILD_CHECK(check, s32(drawn[1].args[1]) == 4 && u32(drawn[1].args[5]) == 0x40FFFFFF);
        }
        // With this set, the holder's portrait is left out and only the player's is drawn.
        D_8009334C = 1;
        zp2test::ClearWatchedCalls();
        Send(ResultsPage(), 7);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80074E6C").size(), 1u);
        D_8009334C = 0;
        return check.Failures();
    });
}

}  // namespace
