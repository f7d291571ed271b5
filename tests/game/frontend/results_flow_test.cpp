// From the results of a single race back to the main menu through the real
// front-end screen, with scripted pads: the results page, the save machine and
// its pak write (a single race asks no question), leaving, and the main menu.
// The results are laid out by the test as the results step leaves them; the
// pak thread answers each request at once. Two runs record the same.
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/call_watch.h"

ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(void, func_8005C8EC, (s32 out, s32 in), (out, in))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800DEE78, (), ())
ZP2_FAKE(void, func_800DE4B0, (s32 mode), (mode))
ZP2_FAKE(s32, func_800DF2B0, (), ())
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(void, func_80070C88, (u32 a, u32 b), (a, b))
ZP2_FAKE(void, func_80070E40, (u32 a, u32 b, s32 c, s32 d, s32 e, s32 f, s32 g), (a, b, c, d, e, f, g))
ZP2_FAKE(s32, func_800DD984, (), ())

namespace {
// The pak thread's completion of the last request, made after the frame.
u32 sPending = 0;
}  // namespace

extern "C" {
// The pak write: recorded, completed after the frame as the pak thread would.
void func_80070DC4(u32 a, u32 callback, s32 port, s32 length, u32 writer) {
    zp2test::RecordCall("func_80070DC4", zp2test::CallArgs(a, port, length, writer));
    sPending = callback;
}
s32 func_800DD9A0(u32) { return 0; }
// The keyboard's glyphs: none, drawn nowhere.
u32 func_80063F7C(u32, u32 scaleOut, u32) {
    *GamePtr<u32>(scaleOut) = 0x10000;
    return 0;
}
s32 func_8006421C(u32, u32, u32, s32, s32, u32) { return 0; }
}

namespace {

using fetest::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

constexpr uint16_t kA = 0x8000;

u32 W(const void* p) { return GameWord(p); }
template <typename T>
u32 Fn(T* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}
void AgeingDraw(u32, s32) { frontend::AgeClosingPages(); }

void Page(FrontEndPage& page, s32 (*handler)(u32, u32, s32, s32, s32), u32 items, s32 count) {
    page = {};
    page.handler = Fn(handler);
    page.items = zp2test::TestWord(items);
    page.count = count;
    for (s32 i = 0; i < count; ++i) GamePtr<FrontEndItem>(page.items)[i] = {u32(i + (items == 0x60000 ? 1 : 0)), 0, 0, {}};
}

fekit::Pads Press(uint16_t buttons) {
    fekit::Pads p;
    p.buttons[0] = buttons;
    return p;
}

// One run: the record of the current page per frame, every sound, song and
// request, as text.
// The two scripts: a single race; a time trial with a new best lap, whose
// name is typed before the question and the save.
enum class Script { kSingleRace, kTimeTrial };

std::string RunFlow(s32 frames, Script script = Script::kSingleRace) {
    std::ostringstream record;
    auto r = zp2test::RunGameThread([&] {
        zp2test::FieldFile backdrop;
        backdrop.Str("BACKDROP").Size(64);
        fekit::Archive a = fetest::HelpArchive();
        a.Put(120, backdrop);
        fekit::FrontEnd fe(a);
        fetest::Reset(fe);
        ChildChecks check;
        D_800E1F30 = {};
        D_800E1F30.screen = {Fn(&func_800C51D8), Fn(&func_800C5320), Fn(&func_800C5C9C), Fn(&AgeingDraw), 1, {}};
        D_800E1F7C = 0.0f;
        D_800E3684 = fetest::kShort;
        D_80092CDC = 1.0f;
        Page(D_800E3F10, &func_800D2F2C, 0x60000, 4);  // leave, next race, track, bikes
        Page(D_800E3848, &func_800C974C, 0x60100, 4);
        Page(D_800E3F5C, &func_800D39E0, 0x60200, 2);
        Page(D_800E3FA8, &func_800D3E24, 0x60300, 2);
        D_800E1EF0 = {};
        D_800E1EF0.handler = Fn(&func_800C0C24);
        for (s32 i = 0; i < 36; ++i) D_800E1CE8[i] = {u32('A' + i % 26), 0, 0, {}};
        D_80092CC4 = -1;
        // The results of a single race as the results step leaves them: one
        // human row, the records to save with a pak present, nothing to ask.
        D_80182EA8.setup = {};
        D_80182EA8.setup.mode = 0;
        ProfileRecord& p = D_80182EA8.humans[0];
        p = {};
        p.human = 1;
        std::strcpy(p.name, "ANNA");
        ResultRow* row = GamePtr<ResultRow>(zp2test::TestWord(0x61000));
        *row = {0, W(&p), 0, 3725, 0, 8, 8, 0, -1, 2};
        D_800E6480 = func_80063730(sizeof(ResultRow));
        D_800E6484 = func_800639B0(D_800E6480);
        *GamePtr<ResultRow>(D_800E6484) = *row;
        D_800E64B0 = 1;
        D_800E6490[0] = D_800E6484;
        D_800E64C0 = 1;
        D_800E64C8 = -1;
        D_800E64CC = 1;
        D_800E6510 = 3;
        D_800E650C = 0;
        D_800E64FC = D_800E6500 = D_800E6504 = 0;
        D_800E6548 = 1;
        D_800E6984 = 2;
        zp2test::SetAnswers("func_800DD984", {9190, 9190, 9190});
        const bool trial = script == Script::kTimeTrial;
        if (trial) {
            // A new best lap: the name entry first (save state 0), then the
            // question, as the results step leaves a time trial.
            D_80182EA8.setup.mode = 1;
            D_800E64CC = 0;
            D_800E6984 = 0;
            D_800E650C = 1;
            D_800E6504 = 1;
            p.name[0] = 0;
        }
        zp2test::ClearWatchedCalls();

        if (trial) {
            // The keyboard's page request opens the front end through its fade.
            func_800DFEFC(W(&p), 0, 0, 1);
        } else {
            frontend::Menu().currentPage = W(&D_800E3F10);
            func_80061FB4(W(&D_800E1F30), -1, 1);
        }
        std::vector<std::string> pages;
        auto name = [](u32 page) -> std::string {
            if (page == W(&D_800E3F10)) return "results";
            if (page == W(&D_800E3848)) return "main";
            if (page == W(&D_800E3F5C)) return "question";
            if (page == W(&D_800E3FA8)) return "leave";
            if (page == W(&D_800E1EF0)) return "keyboard";
            return page == 0 ? "none" : "other";
        };
        // Per frame, the display-list commands by kind (their first byte).
        std::ostringstream commands;
        size_t seen = 0;
        for (s32 f = 0; f < frames; ++f) {
            // A is pressed on frame 5 (blocked while the save runs) and again
            // on frame 40, after it has finished.
            // Single race: A on frame 5 (blocked while the save runs) and on
            // frame 40. Time trial: A types the keyboard's symbol on frame 50,
            // Start on 60 stores the name, A on 150 answers yes (once the
            // question is in place), A on 260 leaves.
            const std::map<s32, uint16_t> kPresses =
                trial ? std::map<s32, uint16_t>{{50, kA}, {60, 0x1000}, {150, kA}, {260, kA}}
                      : std::map<s32, uint16_t>{{5, kA}, {40, kA}};
            const auto press = kPresses.find(f);
            fekit::Frame(press != kPresses.end() ? Press(press->second) : fekit::Pads{});
            // The write takes twenty frames.
            if (sPending != 0 && (trial || f == 20)) {
                const u32 done = sPending;
                sPending = 0;
                GamePtr<void(u32, s32)>(done)(0, 1);
            }
            pages.push_back(name(frontend::Menu().currentPage) + "/" + std::to_string(D_800E6984));
            const auto emitted = zp2test::WatchedCalls("EmitCommand");
            std::map<u32, s32> kinds;
            for (size_t i = seen; i < emitted.size(); ++i) kinds[u32(emitted[i].args[0]) >> 24] += 1;
            seen = emitted.size();
            for (const auto& [kind, n] : kinds) commands << std::hex << kind << std::dec << ":" << n << ",";
            commands << ";";
        }
        std::string last;
        for (size_t f = 0; f < pages.size(); ++f) {
            if (pages[f] != last) record << pages[f] << "@" << f << " ";
            last = pages[f];
        }
        record << "|";
        for (const WatchedCall& c : zp2test::WatchedCalls()) {
            if (c.name != "func_8005CCE0" && c.name != "func_8005C88C" && c.name != "func_80070DC4" &&
                c.name != "func_800C0810")
                continue;
            record << " " << c.name << "(";
            for (uint64_t v : c.args) record << s64(v) << ",";
            record << ")";
        }
        record << "|cursor " << D_800E3848.cursor[0] << " freed " << (D_800E6480 == 0 ? 1 : 0) << " name " << p.name
               << " ghost " << D_800E6504;
        // The commands go last: long, and only compared between runs.
        record << "|" << commands.str();
        std::printf("RECORD %s\n", record.str().c_str());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t at = r.out.find("RECORD ");
    return at == std::string::npos ? std::string() : r.out.substr(at + 7, r.out.find('\n', at) - at - 7);
}

TEST(ResultsFlow, FromTheResultsThroughTheSaveToTheMainMenuTheSameTwice) {
    const std::string first = RunFlow(140);
    const std::string second = RunFlow(140);
    EXPECT_EQ(first, second);
    std::printf("%s\n", first.substr(0, first.rfind('|')).c_str());
    // The write first, with the stream's length and writer; A on frame 5 is
    // blocked, A on frame 40 leaves; the song goes back and the main menu
    // opens on its second item with the results freed.
    const std::string pages = first.substr(0, first.find('|'));
    // Page/save state@frame at each change: the write done at frame 20, the
    // leave on frame 40's A, the main menu in place 40 updates later.
    EXPECT_EQ(pages, "results/7@0 results/8@20 results/10@21 main/10@80 ");
    const std::string calls = first.substr(first.find('|'));
    const std::string write = "func_80070DC4(0,0,9190," + std::to_string(s64(GameWord(reinterpret_cast<const void*>(&func_800DD9A0)))) + ",)";
    EXPECT_NE(calls.find(write), std::string::npos) << calls;
    // Only one select sound: the first A was blocked.
    size_t selects = 0;
    for (size_t at = calls.find("func_8005CCE0(25,"); at != std::string::npos; at = calls.find("func_8005CCE0(25,", at + 1))
        ++selects;
    EXPECT_EQ(selects, 1u) << calls;
    EXPECT_NE(calls.find("func_8005C88C(21,)"), std::string::npos) << calls;
    EXPECT_NE(first.find("|cursor 1 freed 1 name ANNA ghost 0|"), std::string::npos) << first.substr(0, first.rfind('|'));
    // Every frame drew something.
    const std::string drawn = first.substr(first.rfind('|') + 1);
    EXPECT_EQ(drawn.find(";;"), std::string::npos);
    EXPECT_NE(drawn.find(";"), 0u);
}

TEST(ResultsFlow, ATimeTrialRecordIsNamedThenAskedThenSavedTheSameTwice) {
    const std::string first = RunFlow(340, Script::kTimeTrial);
    const std::string second = RunFlow(340, Script::kTimeTrial);
    EXPECT_EQ(first, second);
    std::printf("%s\n", first.substr(0, first.rfind('|')).c_str());
    // The keyboard while the name is typed (state 0), then the question
    // (state 5), yes and the write (8 once it is done), the results again and
    // the menu.
    const std::string pages = first.substr(0, first.find('|'));
    EXPECT_EQ(pages.find("keyboard/0@0 "), 0u) << pages;
    size_t at = 0;
    for (const char* step : {"question/5@", "question/8@", "results/10@", "main/10@"}) {
        const size_t next = pages.find(step, at);
        EXPECT_NE(next, std::string::npos) << step << " after " << at << " in " << pages;
        at = next == std::string::npos ? at : next;
    }
    const std::string calls = first.substr(first.find('|'));
    EXPECT_NE(calls.find("func_80070DC4(0,0,9190,"), std::string::npos) << calls;
    // The keyboard opens on its last symbol, 'J'; yes kept the ghost's flag.
    EXPECT_NE(first.find("|cursor 1 freed 1 name J ghost 1|"), std::string::npos) << first.substr(0, first.rfind('|'));
}

}  // namespace
