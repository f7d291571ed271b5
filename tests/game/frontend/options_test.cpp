// The options page, the three volume pages and the song choice: handlers sent
// messages as the framework sends them, and a session through the real
// front-end screen with scripted pads. Volumes, songs, sounds and the text
// entry are recorded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/game/frontend/page_watch.h"
#include "tests/support/call_watch.h"

// The tests read these calls back through WatchedCalls, by the name given here and with the
// arguments in this order. Many checks compare a whole argument list, so a changed signature also
// changes the expected vectors.
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_FAKE(void, func_8005C8D4, (s32 volume), (volume))
ZP2_FAKE(void, func_8005C8EC, (s32 outFrames, s32 inFrames), (outFrames, inFrames))
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(void, func_800C1408, (s32 title, s32 maxLength, u32 buffer, u32 callbackArg, u32 callback, u32 formatArg),
         (title, maxLength, buffer, callbackArg, callback, formatArg))

namespace {

using fetest::ChildChecks;
using zp2test::FloatArg;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

}  // namespace


namespace {

constexpr u32 kA = 0x8000, kB = 0x4000, kRight = 0x0100, kLeft = 0x0200;
// Must stay above the highest text id the tests expect, 195 for the password title; Fresh copies
// the same number of texts into the fixture's table.
constexpr s32 kTextCount = 200;
// The archive files its picture bank under this id and MakePage writes it into the page record, so
// both have to use the one constant.
constexpr u32 kPictures = 107;
// Item positions on the options page. Items 0 to 2 open the volume pages and have no names here.
constexpr s32 kSong = 3, kThreeWay = 4, kOnOff = 5, kRaceCount = 6, kPassword = 7;

// Handlers and page records hold 32-bit game words, so host pointers go through here before they
// are stored, sent or compared.
u32 W(const void* p) { return GameWord(p); }
// A function pointer does not convert to const void* by itself, hence the cast before W can take
// it.
template <typename F>
u32 Fn(F* f) {
    return W(reinterpret_cast<const void*>(f));
}
// One global record serves all the cases, so a value left by one case is still there in the next
// unless it is set again.
SavedRecord& R() { return D_80182EA8; }
using Handler = s32 (*)(u32, u32, s32, s32, s32);

// Texts read "t<n>", but for the two that carry a number.
fekit::Archive OptionsArchive() {
    // The index in this vector is the text id, so no entry may be left out or moved.
    std::vector<std::u16string> t;
    for (s32 i = 0; i < kTextCount; ++i) {
        std::u16string s = u"t";
        for (char c : std::to_string(i)) s += char16_t(c);
        t.push_back(s);
    }
    // These replace entries the loop has just filled, so they come after it. Text 188 has the
    // placeholder twice, to show that both places receive the number.
    t[174] = u"Song %1";
    t[188] = u"%1 races, %1";
    fekit::Archive a = fetest::HelpArchive();
    a.Texts(t);
    a.Put(kPictures, fekit::PictureBank(fekit::PlainPictures(1, 32, 16)));
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    a.Put(120, backdrop);
    return a;
}

// A page record with the handler and n items (words 0 to n - 1, pictures 0).
u32 MakePage(FrontEndPage& page, Handler handler, s32 n) {
    // Static, so each call moves on by 512 and pages built in one test never share an item array.
    // From 0x60000, 64 such blocks end at 0x68000, where the long-text test keeps its buffer.
    static u32 next = 0x60000;
    const u32 items = zp2test::TestWord(next);
    next += 8 * 64;
    // Clears the whole record, cursors included, so nothing stays from an earlier use of the same
    // global page.
    page = {};
    page.handler = Fn(handler);
    page.pictures = kPictures;
    page.items = items;
    page.count = n;
    for (s32 i = 0; i < n; ++i) GamePtr<FrontEndItem>(items)[i] = {u32(i), 0, 0, {}};
    return W(&page);
}
u32 Options() { return MakePage(D_800E3A44, func_800CA550, 8); }

// The three volume pages: handler, the level it sets, its volume call, help.
struct Slider {
    const char* name;
    // The game's own global record, not a copy: page requests name its address.
    FrontEndPage* page;
    Handler handler;
    // A pointer to member lets one loop read and write whichever of the three levels the row is
    // about.
    s32 SavedRecord::*level;
    // Kept as text because recorded calls are looked up by name.
    const char* apply;
    s32 help;
};
// This order differs from the options page, where item 1 is speech and item 2 is music;
// kSliders[1] is music.
const Slider kSliders[] = {
    {"effects", &D_800E3BBC, func_800CB5AC, &SavedRecord::effectsVolume, "func_8005CF84", 179},
    {"music", &D_800E3BF8, func_800CB5D4, &SavedRecord::musicVolume, "func_8005C8D4", 171},
    {"speech", &D_800E3C34, func_800CB600, &SavedRecord::speechVolume, "func_8005CF9C", 182},
};
// 32 items give positions 0 to 31, the 31 steps that the level arithmetic divides by.
u32 VolumePage(const Slider& s) { return MakePage(*s.page, s.handler, 32); }

// Messages used below: 0 opens, 1 closes, 2 updates, 3 asks for the caption, 8 for the help, 13 is
// select, 14 back, 15 the ring's parameters, 16 its motion, 18 the backdrop, 29 the move sound. x
// carries a flag or the game address of a block, and index the ring.
s32 Send(u32 page, s32 message, s32 x = 0, s32 index = 0) { return PageMessage(page, message, x, index); }

void Fresh(fekit::FrontEnd& fe) {
    // Reloaded for each session, since one test points entries of this table at its own buffer.
    for (s32 i = 0; i < kTextCount; ++i) fetest::sTexts[i] = fe.Text(u32(i));
    R().effectsVolume = R().musicVolume = R().speechVolume = 0x10000;
    R().songChoice = 0;
    R().raceOption = 0;
    R().laps = 3;
    R().optionWord = 0;
    D_80092CDC = 1.0f;
    D_800E4850 = 0;
    // A queued page has to be cleared: while one is set, a volume page ignores its updates and no
    // level would change.
    frontend::Menu().previousPage = frontend::Menu().queuedPage = 0;
    std::fill(std::begin(frontend::Menu().history), std::end(frontend::Menu().history), 0u);
    // Page requests are recorded but not carried out, so a handler can be sent select and back
    // without leaving its page. The scripted session turns this on again.
    fetest::gPassPageRequests = false;
    // Comes last, so that calls made while setting up are not counted.
    zp2test::ClearWatchedCalls();
}

// Runs the body on a front end with known settings. The number of failed checks it returns is
// passed back to OnFrontEnd.
void OnOptions(const std::function<int(fekit::FrontEnd&)>& body) {
    fetest::OnFrontEnd(OptionsArchive(), [&](fekit::FrontEnd& fe) {
        Fresh(fe);
        return body(fe);
    });
}

// First arguments in call order, one per call. Comparing the result with a one-element vector
// therefore checks the value and that there was a single call.
std::vector<s32> Args0(const char* name) {
    std::vector<s32> out;
    for (const WatchedCall& c : WatchedCalls(name)) out.push_back(s32(c.args[0]));
    return out;
}
// Pairs of page address and back flag: 0 for going on or for a select, 1 for going back.
std::vector<std::pair<u32, s32>> Requests() {
    std::vector<std::pair<u32, s32>> out;
    for (const WatchedCall& c : WatchedCalls("func_800C9138")) out.push_back({u32(c.args[0]), s32(c.args[1])});
    return out;
}
// Keeps the recorded order across different functions, and keeps repeats, so a comparison fails on
// a swapped, missing or doubled call.
std::vector<std::string> Names(const std::vector<std::string>& among) {
    std::vector<std::string> out;
    for (const WatchedCall& c : WatchedCalls())
        if (std::find(among.begin(), among.end(), c.name) != among.end()) out.push_back(c.name);
    return out;
}

// The help text shown: a text id laid by id, or the text laid from an address.
struct Shown {
    // Stays -1 when no text was laid by id, which is how the cases mark a text laid from an
    // address.
    s32 id = -1;
    std::u16string text;
};
Shown HelpShown() {
    Shown s;
    const auto byId = WatchedCalls("func_800C92DC");
    // Exactly one call counts; two calls in the same message would leave -1 and fail a case that
    // expects an id.
    if (byId.size() == 1) s.id = s32(byId[0].args[0]);
    // Other texts go through this function too, so a call counts only with D_800B6194 as its
    // second argument and a last argument that is not zero. If several match, the last one stands.
    for (const WatchedCall& c : WatchedCalls("func_80066574"))
        if (c.args[1] == W(D_800B6194) && c.args.back() != 0)
            s.text = reinterpret_cast<const char16_t*>(GamePtr<u16>(u32(c.args.back())));
    return s;
}
// The item goes into D_800E4AA0, not into the page's cursor, since message 8 answers for the item
// shown. The record of calls is cleared here, so checks on earlier calls must come before this
// one.
Shown HelpOf(u32 page, s32 item) {
    D_800E4AA0[0] = item;
    zp2test::ClearWatchedCalls();
    Send(page, 8);
    return HelpShown();
}

// Brings an angle into -180 to 180, so that its size is the distance from facing front: 350
// becomes -10, and -190 becomes 170.
f32 Wrap180(f32 a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// ---- volume pages ----

TEST(Sliders, PositionFromTheStoredLevelAndLevelFromThePosition) {
    // Opening turns a level into (level × 31 + 0x7FFF) >> 16. For 1,057 the sum is 65,534, giving
    // 0; for 1,058 it is 65,565, giving 1. The last two rows lie outside 0 to 0x10000 and end at
    // the nearest position.
    struct Open {
        s32 level, position;
    };
    // 64,479 × 31 + 0x7FFF is 31 × 65,536 exactly: the rounding's own edge.
    const Open kOpens[] = {{0, 0},       {1057, 0},     {1058, 1},      {0x8000, 15}, {0xC000, 23},
                           {64478, 30},  {64479, 31},   {0x10000, 31},  {-5, 0},      {0x40000, 31}};
    // The way back is position × 65,536 / 31, rounded to nearest: 30 gives 63,421.9 and so 63,422,
    // while 23 gives 48,623.5 less a little and so 48,623. Positions past either end take the
    // end's level.
    struct Step {
        s32 position, level;
    };
    const Step kSteps[] = {{0, 0}, {1, 2114}, {16, 33825}, {23, 48623}, {30, 63422}, {31, 65536}, {40, 65536}, {-3, 0}};
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Slider& s : kSliders) {
            const u32 page = VolumePage(s);
            for (const Open& o : kOpens) {
                check.Case(std::string(s.name) + " opened on " + std::to_string(o.level));
                R().*s.level = o.level;
                // Opening sets this to 0.5, so it goes back to 1 first; otherwise the value from
                // the row before would satisfy the check.
                D_80092CDC = 1.0f;
                zp2test::ClearWatchedCalls();
                Send(page, 0);
                CHILD_CHECK_EQ(check, frontend::Page(page).cursor[0], o.position);
                // The level is kept as stored, not rounded to a position and not limited, so even
                // -5 and 0x40000 are remembered for back to restore.
                CHILD_CHECK_EQ(check, D_800E4850, o.level);
                CHILD_CHECK_EQ(check, D_80092CDC, 0.5f);
                CHILD_CHECK_EQ(check, R().*s.level, o.level);  // heard only from the first update
                CHILD_CHECK(check, WatchedCalls(s.apply).empty());
            }
            for (const Step& st : kSteps) {
                check.Case(std::string(s.name) + " at position " + std::to_string(st.position));
                // 7 is none of the levels in kSteps, so an untouched field can be told from a
                // written one.
                R().effectsVolume = R().musicVolume = R().speechVolume = 7;
                frontend::Page(page).cursor[0] = st.position;
                // With a page queued the update must neither store nor apply a level; once the
                // queue is empty the same position takes effect.
                frontend::Menu().queuedPage = W(&D_800E3A44);
                zp2test::ClearWatchedCalls();
                Send(page, 2, 1);
                CHILD_CHECK_EQ(check, R().*s.level, 7);  // a page change is on its way
                CHILD_CHECK(check, WatchedCalls(s.apply).empty());
                frontend::Menu().queuedPage = 0;
                Send(page, 2, 0);
                CHILD_CHECK_EQ(check, R().*s.level, st.level);
                CHILD_CHECK(check, Args0(s.apply) == std::vector<s32>{st.level});
                // Taking away the level just set leaves the other two fields, 7 + 7 = 14 if
                // neither was written.
                const s32 others = R().effectsVolume + R().musicVolume + R().speechVolume - st.level;
                CHILD_CHECK_EQ(check, others, 14);
                // Counts all three volume calls together, so a page that also applied a
                // neighbour's volume would fail.
                CHILD_CHECK_EQ(check, WatchedCalls("func_8005CF84").size() + WatchedCalls("func_8005C8D4").size() +
                                          WatchedCalls("func_8005CF9C").size(),
                               1u);
            }
        }
        return check.Failures();
    });
}

// Select stores the level of the slider's position, while back puts back the exact level found on
// opening. Both apply the result and ask for the options page, and closing returns D_80092CDC to
// 1.
TEST(Sliders, SelectKeepsTheSliderLevelAndBackRestoresTheEntryLevel) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        for (const Slider& s : kSliders) {
            const u32 page = VolumePage(s);
            check.Case(std::string(s.name) + ": select where it opened");
            R().*s.level = 0xC000;
            Send(page, 0);
            zp2test::ClearWatchedCalls();
            Send(page, 13);
            // 0xC000 is 49,152, which opens at 23, and 23 stands for 48,623. Select therefore
            // changes the stored level even when the slider has not moved.
            CHILD_CHECK_EQ(check, R().*s.level, 48623);
            CHILD_CHECK(check, Args0(s.apply) == std::vector<s32>{48623});
            const auto sounds = WatchedCalls("func_8005CCE0");
            CHILD_CHECK(check, sounds.size() == 1 && sounds[0].args == (std::vector<uint64_t>{25, 0x10000, 64, 32,
                                                                                               FloatArg(1.0f)}));
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3A44), 0}}));
            Send(page, 1);
            CHILD_CHECK_EQ(check, D_80092CDC, 1.0f);

            check.Case(std::string(s.name) + ": back after moves were heard");
            R().*s.level = 0xC000;
            Send(page, 0);
            // Each position is followed by an update, because the level follows the cursor there
            // and not when the cursor is set. The last, 12, leaves 25,369.
            for (s32 p : {31, 0, 12}) {
                frontend::Page(page).cursor[0] = p;
                Send(page, 2, 1);
            }
            // Makes sure the moves reached the record; without that, finding 0xC000 after back
            // would prove nothing.
            CHILD_CHECK(check, R().*s.level != 0xC000);
            zp2test::ClearWatchedCalls();
            Send(page, 14);
            CHILD_CHECK_EQ(check, R().*s.level, 0xC000);
            CHILD_CHECK(check, Args0(s.apply) == std::vector<s32>{0xC000});
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3A44), 1}}));
            // The handler plays no sound for back, unlike select, which plays 25.
            CHILD_CHECK(check, WatchedCalls("func_8005CCE0").empty());

            check.Case(std::string(s.name) + ": help, its own move sound, the window and the backdrop");
            CHILD_CHECK_EQ(check, HelpOf(page, 5).id, s.help);
            zp2test::ClearWatchedCalls();
            // Returning 1 says the page dealt with the move sound itself; the scripted session
            // checks that sound 16 is then not played as well.
            CHILD_CHECK_EQ(check, Send(page, 29), 1);
            const auto move = WatchedCalls("func_8005CCE0");
            CHILD_CHECK(check, move.size() == 1 && move[0].args == (std::vector<uint64_t>{24, 0x10000, 64, 0,
                                                                                           FloatArg(1.0f)}));
            CHILD_CHECK_EQ(check, Send(page, 23), 1);
            // Alpha and turn are given values so that the check can see them left alone while the
            // scale is replaced.
            BackdropBlock b{255, 0.0f, 1.0f};
            CHILD_CHECK_EQ(check, Send(page, 18, s32(W(&b))), 0);
            CHILD_CHECK(check, b.alpha == 255 && b.turn == 0.0f && b.scale == 0.37f);
            RingParameters r{};
            r.outerScale = 2.0f;
            // Each of these must return 0 and leave the block as it was. Message 15 is among them:
            // unlike the options page, a volume page does not widen its ring.
            for (s32 m : {4, 5, 6, 7, 9, 10, 11, 12, 15, 17, 19, 20, 21, 22, 24, 25, 26})
                CHILD_CHECK_EQ(check, Send(page, m, s32(W(&r))), 0);
            CHILD_CHECK(check, r.outerScale == 2.0f && r.rowsAbove == 0);
        }
        return check.Failures();
    });
}

TEST(Sliders, CaptionIsThePercentage) {
    // The percentage is cut off, not rounded: 16 × 100 / 31 is 51.6 and shows 51, and 30 gives
    // 96.8 and shows 96.
    const struct {
        s32 position, percent;
    } kCases[] = {{0, 0}, {1, 3}, {16, 51}, {23, 74}, {30, 96}, {31, 100}};
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = VolumePage(kSliders[1]);
        for (const auto& c : kCases) {
            check.Case("position " + std::to_string(c.position));
            frontend::Page(page).cursor[0] = c.position;
            zp2test::ClearWatchedCalls();
            // The page lays its own caption and so returns 0, where the options page returns a
            // text id.
            CHILD_CHECK_EQ(check, Send(page, 3), 0);
            // The order matters as well as the calls: the scale is set before the text is laid,
            // and func_80065274 follows.
            CHILD_CHECK(check, Names({"func_800C9388", "func_80066574", "func_80065274"}) ==
                                   (std::vector<std::string>{"func_800C9388", "func_80066574", "func_80065274"}));
            const auto block = WatchedCalls("func_800C9388");
            CHILD_CHECK(check, block.size() == 1 && block[0].args[0] == FloatArg(2.0f));
            const auto laid = WatchedCalls("func_80066574");
            CHILD_CHECK(check, laid.size() == 1 && laid[0].args == (std::vector<uint64_t>{W(&D_80173CC0), W(D_800B6568),
                                                                                           uint64_t(c.percent), 37}));
        }
        return check.Failures();
    });
}

TEST(Sliders, TheFaceSettlesWithoutFlipping) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = VolumePage(kSliders[0]);
        CarouselRing& r = D_800E48A8[1];
        r = {};
        // 20 and 340 lie on either side of zero, as do 40 and 350 among the faces, so each has to
        // settle by its own short way round.
        r.tiltA = 20.0f;
        r.tiltB = 340.0f;
        r.rotation = 10.0f;
        r.target = 100.0f;
        r.faceA = 15.0f;
        r.faceB = 40.0f;
        r.faceD = 350.0f;
        r.faceBVelocity = 1.0f;
        // The shown item and the cursor differ on purpose. The item must still be 4 at the end,
        // although the cursor says 9.
        D_800E4AA0[1] = 4;
        frontend::Page(page).cursor[1] = 9;
        f32 widest = 0.0f;
        for (s32 i = 0; i < 600; ++i) {
            // The page returns 1 on each update, taking the motion of the ring on itself.
            CHILD_CHECK_EQ(check, Send(page, 16, s32(W(&r)), 1), 1);
            widest = std::max(widest, std::fabs(Wrap180(r.faceB)));
        }
        CHILD_CHECK(check, widest < 60.0f);  // an edge-on face stands at 90
        // Exact zeros are meant: the springs have to come to rest on the target, not just near it.
        CHILD_CHECK(check, r.faceA == 0.0f && r.faceB == 0.0f && r.faceD == 0.0f);
        CHILD_CHECK(check, r.tiltA == 0.0f && r.tiltB == 0.0f);
        CHILD_CHECK(check, std::fabs(r.rotation - 100.0f) < 0.01f && r.rotationVelocity == 0.0f);
        CHILD_CHECK_EQ(check, D_800E4AA0[1], 4);  // the framework's flip never ran
        return check.Failures();
    });
}

// Runs the page's motion beside the ring's own spring functions on an equal copy, so the page may
// not drift from them in damping, target or order of arithmetic.
TEST(Sliders, TheMotionIsTheRingsSpringsWithTheirDampings) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = VolumePage(kSliders[2]);
        CarouselRing r{};
        r.tiltA = 20.0f;
        r.tiltB = 340.0f;
        r.tiltAVelocity = 2.0f;
        r.rotation = 10.0f;
        r.target = 100.0f;
        r.faceA = 15.0f;
        r.faceB = 40.0f;
        r.faceD = 350.0f;
        r.faceAVelocity = -1.0f;
        r.faceDVelocity = 1.5f;
        // Copied after the starting values are set, so both rings begin equal down to the last
        // byte.
        CarouselRing want = r;
        // The spring functions take game addresses of the velocity and the angle, not references.
        auto w = [](f32& f) { return W(&f); };
        for (s32 i = 0; i < 40; ++i) {
            check.Case("update " + std::to_string(i));
            Send(page, 16, s32(W(&r)), 0);
            // Tilts softly (0.96), faces stiffer (0.90), the turn eased.
            func_800C549C(w(want.tiltAVelocity), w(want.tiltA), 1, 0.0f);
            func_800C549C(w(want.tiltBVelocity), w(want.tiltB), 1, 0.0f);
            func_800C5834(W(&want));
            func_800C549C(w(want.faceAVelocity), w(want.faceA), 0, 0.0f);
            func_800C549C(w(want.faceBVelocity), w(want.faceB), 0, 0.0f);
            func_800C549C(w(want.faceDVelocity), w(want.faceD), 0, 0.0f);
            // Compares all the bytes, so a write to a field that no spring touches fails as well
            // as a float that differs in its last bit.
            CHILD_CHECK(check, std::memcmp(&r, &want, sizeof r) == 0);
        }
        return check.Failures();
    });
}

// ---- the song choice ----

// Order tables: every track once; and one with a gap, a stray entry and a
// track that only stands twelfth.
constexpr s8 kOrder[12] = {0, 4, 7, 1, 11, 2, 3, 5, 6, 8, 9, 10};
// 40 stands where track 9 was, at the eleventh place. Track 9 is then found nowhere, and track 10
// is still last.
constexpr s8 kGappy[12] = {0, 4, 7, 1, 11, 2, 3, 5, 6, 8, 40, 10};

// Values 1 to 12 mean tracks 0 to 11. A step finds the track in the order table and takes the
// entry after it, plus one: with kOrder, 1 is track 0, the next entry is 4, and the new value is
// 5.
TEST(SongChoice, StepsSongsAndTheFadeAsOneTable) {
    struct Case {
        const char* name;
        const s8* order;
        s32 from, to, song;
    };
    // Around the tracks, 0 goes to -1 and -1 to 1, while 13 to 21 go up by one and 22 returns to
    // 0. The last track, or one not in the table, leads to 0. A stray 40 is still taken as 41,
    // with the song of value 0, and 41 then steps as 0.
    const Case kCases[] = {
        {"0 to -1", kOrder, 0, -1, 21},
        {"-1 to 1", kOrder, -1, 1, 0},
        {"22 wraps to 0", kOrder, 22, 0, 21},
        {"13 to 14", kOrder, 13, 14, 22},
        {"21 to 22", kOrder, 21, 22, 7},
        {"1: next in order", kOrder, 1, 5, 14},
        {"12: track 11 fifth", kOrder, 12, 3, 12},
        {"10: track 9 eleventh", kOrder, 10, 11, 19},
        {"11: track 10 twelfth", kOrder, 11, 0, 21},
        {"10: track 9 missing", kGappy, 10, 0, 21},
        {"9: next entry stray", kGappy, 9, 41, 21},
        {"23 steps as 0", kOrder, 23, -1, 21},
        {"-5 steps as 0", kOrder, -5, -1, 21},
        {"-2 steps as 0", kOrder, -2, -1, 21},
        {"41 steps as 0", kGappy, 41, -1, 21},
    };
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = Options();
        frontend::Page(page).cursor[0] = kSong;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // The handler reads the order from this global table, so it is filled before each
            // case, as the cases do not share one order.
            std::copy(c.order, c.order + 12, D_80093300);
            R().songChoice = c.from;
            zp2test::ClearWatchedCalls();
            Send(page, 13);
            CHILD_CHECK_EQ(check, R().songChoice, c.to);
            // The sound comes first, then the fade, the song and the kick. The fade has to be set
            // before the song call it applies to.
            CHILD_CHECK(check, Names({"func_8005CCE0", "func_8005C8EC", "func_8005C88C", "func_800C5860"}) ==
                                   (std::vector<std::string>{"func_8005CCE0", "func_8005C8EC", "func_8005C88C",
                                                             "func_800C5860"}));
            const auto fade = WatchedCalls("func_8005C8EC");
            CHILD_CHECK(check, fade.size() == 1 && fade[0].args == (std::vector<uint64_t>{3, 0}));
            CHILD_CHECK(check, Args0("func_8005C88C") == std::vector<s32>{c.song});
            const auto kick = WatchedCalls("func_800C5860");
            CHILD_CHECK(check, kick.size() == 1 && kick[0].args[0] == FloatArg(1.0f));
        }
        check.Case("the walk from 1 visits the order table, then 0, -1 and 1");
        std::copy(kOrder, kOrder + 12, D_80093300);
        R().songChoice = 1;
        std::vector<s32> walk{1};
        // Fourteen steps: eleven to pass through the other tracks, then 0, -1 and back to 1.
        // Values 13 to 22 are not on this path.
        for (s32 i = 0; i < 14; ++i) {
            Send(page, 13);
            walk.push_back(R().songChoice);
        }
        CHILD_CHECK(check, walk == (std::vector<s32>{1, 5, 8, 2, 12, 3, 4, 6, 7, 9, 10, 11, 0, -1, 1}));
        return check.Failures();
    });
}

// For a track the number shown is its place in the order table counted from 1, not its value:
// value 5 is track 4, second in kOrder, and reads "Song 2". A track that is not found gives 13,
// one past the twelve places; 13 to 22 show themselves.
TEST(SongChoice, HelpTextAndItsNumber) {
    struct Case {
        const char* name;
        const s8* order;
        s32 value;
        Shown want;
    };
    const Case kCases[] = {
        {"0", kOrder, 0, {172, u""}},
        {"-1", kOrder, -1, {173, u""}},
        {"23 shows as 0", kOrder, 23, {172, u""}},
        {"-5 shows as 0", kOrder, -5, {172, u""}},
        {"-2 shows as 0", kOrder, -2, {172, u""}},
        {"track 0 first", kOrder, 1, {-1, u"Song 1"}},
        {"track 4 second", kOrder, 5, {-1, u"Song 2"}},
        {"track 10 twelfth", kOrder, 11, {-1, u"Song 12"}},
        {"track 9 missing", kGappy, 10, {-1, u"Song 13"}},
        {"track 11 fifth", kOrder, 12, {-1, u"Song 5"}},
        {"13 itself", kOrder, 13, {-1, u"Song 13"}},
        {"22 itself", kOrder, 22, {-1, u"Song 22"}},
    };
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = Options();
        for (const Case& c : kCases) {
            check.Case(c.name);
            std::copy(c.order, c.order + 12, D_80093300);
            R().songChoice = c.value;
            const Shown s = HelpOf(page, kSong);
            CHILD_CHECK_EQ(check, s.id, c.want.id);
            // The text is compared only where no id is expected; with an id, nothing was laid from
            // an address.
            if (c.want.id < 0) CHILD_CHECK(check, s.text == c.want.text);
            CHILD_CHECK_EQ(check, R().songChoice, c.value);  // shown, not rewritten
        }
        return check.Failures();
    });
}

// The finished text has room for 255 characters. "%1" and 253 more become 255 with the number 13,
// 254 with 7, but 256 with 100, and then the stored text is shown with its placeholder still in
// it.
TEST(OptionsPage, NumberTextsTooLongForTheRoomAreShownAsTheyStand) {
    struct Case {
        const char* name;
        s32 text;
        std::u16string stored;
        s32 number;
        std::u16string want;
    };
    const std::u16string x253(253, u'x'), x254(254, u'x');
    const Case kCases[] = {
        {"255 characters fit", 174, u"%1" + x253, 13, u"13" + x253},
        {"256 do not", 174, u"%1" + x254, 13, u"%1" + x254},
        {"a number of three digits could grow it", 188, u"%1" + x253, 100, u"%1" + x253},
        {"one of one digit", 188, u"%1" + x253, 7, u"7" + x253},
        {"no text", 174, u"", 13, u""},
    };
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = Options();
        std::copy(kOrder, kOrder + 12, D_80093300);
        const u32 at = zp2test::TestWord(0x68000);
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Clears what a longer text of the case before left behind. The longest takes 257
            // units with its end mark, 514 bytes, well within the 1,024.
            std::memset(GamePtr<void>(at), 0, 1024);
            std::memcpy(GamePtr<void>(at), c.stored.c_str(), (c.stored.size() + 1) * 2);
            // An entry of zero stands for a text that is absent; the page then shows the text by
            // its id instead.
            fetest::sTexts[c.text] = c.stored.empty() ? 0 : at;
            // Both fields get the number, so a row works for either item: text 174 reads the song
            // choice and 188 the laps. As a song choice, 13 shows as itself and needs no place in
            // the order table.
            R().songChoice = c.number;
            R().laps = c.number;
            const Shown s = HelpOf(page, c.text == 174 ? kSong : kRaceCount);
            if (c.stored.empty())
                CHILD_CHECK_EQ(check, s.id, c.text);
            else
                CHILD_CHECK(check, s.text == c.want);
            // The number has to be put into a copy; the stored text must keep its placeholder for
            // the next time.
            CHILD_CHECK(check, std::u16string(reinterpret_cast<const char16_t*>(GamePtr<u16>(at))) == c.stored);
        }
        return check.Failures();
    });
}

// ---- the options page ----

TEST(OptionsPage, SettingsCycleAndKickTheFace) {
    struct Case {
        const char* name;
        s32 item;
        s32 SavedRecord::*field;
        std::vector<s32> values;  // the first stored, then after each select
        std::vector<s32> pictures;  // the item's picture after each select; empty: not shown
        std::vector<s32> help;  // after each select
    };
    // The three-way setting runs 0, 1, 2 and back to 0, and the race count goes from 7 to 1. For
    // the on/off setting anything but 0 counts as on, so 5 turns to 0 first and then to 1.
    const Case kCases[] = {
        {"three-way", kThreeWay, &SavedRecord::raceOption, {0, 1, 2, 0}, {8, 6, 2}, {190, 191, 189}},
        {"on/off", kOnOff, &SavedRecord::optionWord, {0, 1, 0, 1}, {3, 7, 3}, {193, 192, 193}},
        {"on/off from 5", kOnOff, &SavedRecord::optionWord, {5, 0, 1}, {7, 3}, {192, 193}},
        {"race count", kRaceCount, &SavedRecord::laps, {6, 7, 1, 2}, {}, {}},
    };
    OnOptions([&](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = Options();
        // A wrong count on purpose: opening the page must bring it back to 8.
        frontend::Page(page).count = 12;
        Send(page, 0);
        CHILD_CHECK_EQ(check, frontend::Page(page).count, 8);
        for (const Case& c : kCases) {
            check.Case(c.name);
            R().*c.field = c.values[0];
            frontend::Page(page).cursor[0] = c.item;
            for (size_t i = 1; i < c.values.size(); ++i) {
                zp2test::ClearWatchedCalls();
                Send(page, 13);
                CHILD_CHECK_EQ(check, R().*c.field, c.values[i]);
                CHILD_CHECK(check, Names({"func_8005CCE0", "func_800C5860"}) ==
                                       (std::vector<std::string>{"func_8005CCE0", "func_800C5860"}));
                // A setting changes in place, so select may neither ask for another page nor start
                // a song.
                CHILD_CHECK(check, WatchedCalls("func_800C9138").empty() && WatchedCalls("func_8005C88C").empty());
                // The item's picture follows the setting in the update, not in the select, so one
                // update is sent before looking at it.
                Send(page, 2, 1);
                if (!c.pictures.empty())
                    CHILD_CHECK_EQ(check, frontend::Item(page, c.item).picture, c.pictures[i - 1]);
                // Comes after the checks on sound and kick, because HelpOf clears the recorded
                // calls.
                if (!c.help.empty()) CHILD_CHECK_EQ(check, HelpOf(page, c.item).id, c.help[i - 1]);
            }
        }
        check.Case("the race count in its help, at each placeholder");
        R().laps = 7;
        CHILD_CHECK(check, HelpOf(page, kRaceCount).text == u"7 races, 7");
        return check.Failures();
    });
}

TEST(OptionsPage, VolumePagesPasswordBackCaptionsAndHelp) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        const u32 page = Options();
        // In the order of the items: effects, speech, music.
        const u32 volumes[] = {W(&D_800E3BBC), W(&D_800E3C34), W(&D_800E3BF8)};
        for (s32 item = 0; item < 3; ++item) {
            check.Case("item " + std::to_string(item) + " opens its volume page");
            frontend::Page(page).cursor[0] = item;
            zp2test::ClearWatchedCalls();
            Send(page, 13);
            CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{volumes[item], 0}}));
            CHILD_CHECK(check, Args0("func_8005CCE0") == std::vector<s32>{25});
            // Opening a page does not kick the face; that goes with a setting changed in place.
            CHILD_CHECK(check, WatchedCalls("func_800C5860").empty());
        }
        check.Case("item 7 opens the password entry");
        frontend::Page(page).cursor[0] = kPassword;
        zp2test::ClearWatchedCalls();
        Send(page, 13);
        const auto entry = WatchedCalls("func_800C1408");
        // Title 195, at most 12 characters, written to D_800E4438, with func_800CA4C0 called back.
        // No page is requested, since the entry is not one of the pages.
        CHILD_CHECK(check, entry.size() == 1 && entry[0].args == (std::vector<uint64_t>{195, 12, W(D_800E4438), 0,
                                                                                         Fn(&func_800CA4C0), 0}));
        CHILD_CHECK(check, Requests().empty() && WatchedCalls("func_800C5860").empty());
        check.Case("back to the main menu, the wider ring");
        zp2test::ClearWatchedCalls();
        Send(page, 14);
        CHILD_CHECK(check, Requests() == (std::vector<std::pair<u32, s32>>{{W(&D_800E3848), 1}}));
        RingParameters r{};
        // Both scales start away from 1, so the check can tell a scale multiplied by 1.4 from one
        // set to 1.4, and an untouched inner scale from one reset.
        r.outerScale = 2.0f;
        r.innerScale = 3.0f;
        Send(page, 15, s32(W(&r)));
        CHILD_CHECK(check, r.outerScale == 2.0f * 1.4f && r.innerScale == 3.0f && r.rowsAbove == 4 && r.rowsBelow == 4);
        check.Case("captions");
        const s32 kCaptions[] = {57, 62, 50, 67, 59, 70, 66, 43};
        for (s32 i = 0; i < 8; ++i) {
            // The caption is chosen by this global and not by the cursor. Indices just outside the
            // eight items, -1 and 8, must give 0.
            D_800E4C78 = i;
            CHILD_CHECK_EQ(check, Send(page, 3), kCaptions[i]);
        }
        for (s32 i : {-1, 8}) {
            D_800E4C78 = i;
            CHILD_CHECK_EQ(check, Send(page, 3), 0);
        }
        check.Case("plain help texts");
        const struct {
            s32 item, text;
        } kHelp[] = {{0, 179}, {1, 182}, {2, 171}, {kPassword, 160}};
        for (const auto& h : kHelp) CHILD_CHECK_EQ(check, HelpOf(page, h.item).id, h.text);
        check.Case("messages it does not name");
        // 16 and 29 are in this list: the options page leaves the ring's motion and the move sound
        // alone, where the volume pages return 1 for them.
        for (s32 m : {1, 4, 5, 6, 7, 9, 12, 16, 17, 18, 20, 22, 23, 24, 25, 26, 29}) CHILD_CHECK_EQ(check, Send(page, m), 0);
        return check.Failures();
    });
}

TEST(OptionsPage, SettingsHelpOnlyOnItemsThreeToSix) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        fetest::OpenHelpBar();
        const u32 page = Options();
        // A help text of another owner, which must outlast all the page's own coming and going.
        func_800D8100(fetest::kShort, 0x1234);
        // The order covers entering the range from both sides, moving within it from 4 to 5, and
        // leaving it at both ends.
        for (s32 c : {3, 0, 4, 5, 2, 6, 7, 3, 1}) {
            check.Case("cursor on " + std::to_string(c));
            frontend::Page(page).cursor[0] = c;
            // Updates as the framework sends them, while a text that went fades out.
            for (s32 u = 0; u < 20; ++u) {
                Send(page, 2, 1);
                fekit::Frame();
            }
            bool shown = false, othersOfThePage = false, stranger = false;
            for (const HelpEntry& e : fetest::Entries()) {
                // The conditional picks which flag is set: shown for text 149, othersOfThePage for
                // any other text of this page. Entries already closing are passed over, as they
                // stay listed while they fade.
                if (e.owner == s32(page) && e.closing == 0) (e.text == 149 ? shown : othersOfThePage) = true;
                if (e.owner == 0x1234 && e.closing == 0) stranger = true;
            }
            CHILD_CHECK_EQ(check, shown, c >= 3 && c <= 6);
            CHILD_CHECK(check, !othersOfThePage && stranger);
        }
        return check.Failures();
    });
}

// ---- through the real framework ----

using fetest::Press;
using fetest::Until;
// A tap, then frames for the ring to come round.
void Tap(uint16_t buttons) {
    // The buttons are held for one frame only, so a tap counts as one press; the 30 empty frames
    // let the move finish before the next.
    fekit::Frame(Press(buttons));
    for (int i = 0; i < 30; ++i) fekit::Frame();
}
size_t SoundsOf(s32 id) {
    size_t n = 0;
    // The comparison adds 1 or 0, so this counts the calls with the given sound.
    for (const WatchedCall& c : WatchedCalls("func_8005CCE0")) n += s32(c.args[0]) == id;
    return n;
}
bool SettingsHelpShown(u32 page) {
    // An entry that is still fading out does not count as shown.
    for (const HelpEntry& e : fetest::Entries())
        if (e.owner == s32(page) && e.text == 149 && e.closing == 0) return true;
    return false;
}

TEST(OptionsPage, ScriptedPadsThroughTheVolumePagesAndTheSongChoice) {
    OnOptions([](fekit::FrontEnd&) {
        ChildChecks check;
        // From here a page request reaches the real function, so the pages really change. It is
        // set after Fresh, which turns it off.
        fetest::gPassPageRequests = true;
        fetest::PageScreen();
        // The records must be filled before the first frame, since the framework calls the
        // handlers through them.
        const u32 options = Options();
        const u32 effects = VolumePage(kSliders[0]);
        const u32 music = VolumePage(kSliders[1]);
        VolumePage(kSliders[2]);
        R().effectsVolume = 0xC000;
        R().musicVolume = 0x4000;
        std::copy(kOrder, kOrder + 12, D_80093300);
        frontend::Menu().currentPage = options;
        D_800E498C = 1;
        func_80061FB4(W(&D_800E1F30), -1, 1);
        fekit::Frame();
        CHILD_CHECK(check, Until(options));

        check.Case("the effect volume opens at 23 and select keeps 48,623");
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(effects));
        CHILD_CHECK_EQ(check, frontend::Page(effects).cursor[0], 23);
        CHILD_CHECK_EQ(check, D_80092CDC, 0.5f);
        CHILD_CHECK_EQ(check, D_800E4850, 0xC000);
        // The level is rounded at the first update after opening: 0xC000 comes in, 23 is shown,
        // and 48,623 is applied without any move.
        CHILD_CHECK(check, !Args0("func_8005CF84").empty() && Args0("func_8005CF84").back() == 48623);
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(options));
        CHILD_CHECK_EQ(check, R().effectsVolume, 48623);
        CHILD_CHECK_EQ(check, D_80092CDC, 1.0f);

        check.Case("the music volume moves, is heard, and back restores it");
        Tap(kRight);
        Tap(kRight);
        CHILD_CHECK_EQ(check, frontend::Page(options).cursor[0], 2);
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(music));
        // 0x4000 × 31 + 0x7FFF is 540,671, or 8.25 times 65,536, so the slider opens at 8.
        CHILD_CHECK_EQ(check, frontend::Page(music).cursor[0], 8);
        // Remembered because a move on a volume page changes the cursor but must leave the shown
        // item as it is.
        const s32 shown = D_800E4AA0[0];
        zp2test::ClearWatchedCalls();
        fekit::Frame(Press(kRight));
        f32 widest = 0.0f;
        // Written out instead of calling Tap, so the face's angle can be sampled after each frame;
        // a flip in between would not show at the end.
        for (int i = 0; i < 30; ++i) {
            fekit::Frame();
            widest = std::max(widest, std::fabs(Wrap180(D_800E48A8[0].faceB)));
        }
        CHILD_CHECK_EQ(check, frontend::Page(music).cursor[0], 9);
        // Position 9 is 9 × 65,536 / 31 = 19,026.6, rounded to 19,027; the next one, 10, gives
        // 21,141.
        CHILD_CHECK(check, Args0("func_8005C8D4").back() == 19027);
        CHILD_CHECK_EQ(check, R().musicVolume, 19027);
        CHILD_CHECK(check, SoundsOf(24) == 1 && SoundsOf(16) == 0);
        CHILD_CHECK(check, widest < 10.0f && D_800E4AA0[0] == shown);
        Tap(kRight);
        CHILD_CHECK(check, Args0("func_8005C8D4").back() == 21141);
        zp2test::ClearWatchedCalls();
        fekit::Frame(Press(kB));
        CHILD_CHECK(check, Until(options));
        CHILD_CHECK_EQ(check, R().musicVolume, 0x4000);
        // Exactly one call: the updates sent while the page is leaving must not apply the slider's
        // position over the restored level.
        CHILD_CHECK(check, Args0("func_8005C8D4") == std::vector<s32>{0x4000});
        CHILD_CHECK_EQ(check, D_80092CDC, 1.0f);

        check.Case("the song choice, with the settings help while on it");
        CHILD_CHECK(check, !SettingsHelpShown(options));
        Tap(kRight);
        CHILD_CHECK_EQ(check, frontend::Page(options).cursor[0], kSong);
        CHILD_CHECK(check, SettingsHelpShown(options));
        zp2test::ClearWatchedCalls();
        Tap(kA);
        Tap(kA);
        CHILD_CHECK_EQ(check, R().songChoice, 1);
        // Two selects from 0 go to -1 and then to 1, which play songs 21 and 0.
        CHILD_CHECK(check, Args0("func_8005C88C") == (std::vector<s32>{21, 0}));
        CHILD_CHECK_EQ(check, WatchedCalls("func_800C5860").size(), 2u);
        // Back to item 2, outside the settings; the frames within Tap give the help time to start
        // closing.
        Tap(kLeft);
        CHILD_CHECK(check, !SettingsHelpShown(options));
        return check.Failures();
    });
}

}  // namespace
