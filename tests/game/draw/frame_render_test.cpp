// The race frame render: each split mode's views in their regions with the
// set-up, contents and HUD in the right order, the HUD fade and gating, the
// inset view, the separators and the frame's tail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// A call leaves no command in the list, so it is stamped with the write pointer instead; Timeline
// merges calls and commands by comparing that stamp with the commands' addresses.
struct Event {
    u32 at;  // the list's write pointer when it happened
    std::string text;
};
std::vector<Event> sEvents;
int sHook = 0;
// Each composer with a rectangle overwrites this, so after a frame it holds the rectangle of the
// last view drawn.
HudRect sLastRect;
// SetUp puts -1 here, which is no fade value, so a frame in which no composer ran can be told from
// one that passed 0.
s32 sFadeSeen = -1;

u32 kPrimary = 0, kSecondary = 0;

// The star marks a call made while the second pool was current, as the expected lists show for
// views 2 and 3 of mode 3.
std::string Pool() { return D_8017C7F0 == kSecondary ? "*" : ""; }

void Note(const std::string& s) { sEvents.push_back({D_80173CC0, s}); }

// Gives for example "S1@1(0.9,32)": the view passed, then the view number held in D_8017C934 at
// that moment, so a call made before that global was moved on shows as two different numbers. The
// scale is rounded to two significant digits.
std::string ViewCall(const char* what, s32 v, f32 scale, f32 fov) {
    char b[64];
    std::snprintf(b, sizeof b, "%s%d@%d%s(%.2g,%g)", what, v, D_8017C934, Pool().c_str(), double(scale), double(fov));
    return b;
}

// Only the address of a record in the D_80090EA0 array gives a meaningful index: one record past
// the start gives 1.
s32 ViewOf(u32 view) { return s32((view - GameWord(D_80090EA0)) / sizeof(ViewRecord)); }

// A two- or several-view composer's call: the records of one view, its rectangle
// and the fade it found.
void NoteComposer(const char* name, u32 racer, u32 viewport, u32 view, u32 rect, const std::string& more) {
    // The index is taken from the view record alone; the racer and viewport must then be the
    // records with that same index.
    const s32 v = ViewOf(view);
    EXPECT_EQ(racer, GameWord(&D_80170880[v]));
    EXPECT_EQ(viewport, GameWord(&D_8017C968[v]));
    sLastRect = *GamePtr<HudRect>(rect);
    sFadeSeen = D_80158A20;
    // Spoils the fade, so the next composer sees the frame's value only if the render stores it
    // again before each call. None of the fades expected by the tests is 7.
    D_80158A20 = 7;
    Note(name + std::to_string(v) + more);
}

}  // namespace

extern "C" {
// Takes the place of zp2_hud_hidden through the linker's wrap option; a test hides the HUD by
// giving sHook a nonzero value.
int __wrap_zp2_hud_hidden() { return sHook; }

void func_80067DB4(s32 view, f32 scale, f32 fov) {
    Note(ViewCall("S", view, scale, fov));
    // The set-up moves the count by 5 and the contents by 7, so one whole view adds 12 and a
    // missing or doubled call changes the total.
    D_8017C118 += 5;
}
void func_8006C128(s32 view, f32 scale, f32 fov) {
    Note(ViewCall("C", view, scale, fov));
    D_8017C118 += 7;
}
// The single-view composer gets no rectangle, and its three records are the ones at index 0.
void func_8010A2BC(u32 racer, u32 viewport, u32 view) {
    EXPECT_EQ(racer, GameWord(D_80170880));
    EXPECT_EQ(viewport, GameWord(D_8017C968));
    EXPECT_EQ(view, GameWord(D_80090EA0));
    sFadeSeen = D_80158A20;
    D_80158A20 = 7;
    Note("H1");
}
// The flag goes into the text: the expected lists have 0 for halves above one another and 1 for
// halves side by side.
void func_8010A5CC(u32 racer, u32 viewport, u32 view, u32 rect, s32 flag) {
    NoteComposer("H2v", racer, viewport, view, rect, "f" + std::to_string(flag));
}
void func_8010A858(u32 racer, u32 viewport, u32 view, u32 rect) { NoteComposer("H4v", racer, viewport, view, rect, ""); }
void func_800F1B64(u32 lights, u32 tracker) {
    // Recorded twice on purpose of use: RecordCall keeps the arguments for checking, Note keeps
    // the place in the frame's order.
    zp2test::RecordCall("func_800F1B64", zp2test::CallArgs(lights, tracker));
    Note("ambient");
}
void func_800EE224(u32 lights, f32 x, f32 y, f32 z) {
    zp2test::RecordCall("func_800EE224", zp2test::CallArgs(lights, x, y, z));
    Note("lights");
}
void func_800EFAB4() { Note("vertexLights"); }
void func_800AEDD4() { Note("skinReset"); }
void func_80108D40() { Note("pause"); }
void func_8010ACFC() { Note("demo"); }
}

namespace {

struct Named {
    const u8* list;
    const char* name;
};

std::string Token(const zp2test::TracedCommand& c) {
    // Each region has two lists; the primed one is expected for a view whose altSetup is set, as
    // in the mirrored case of mode 1.
    const Named regions[] = {
        {D_80093578, "full"}, {D_800935B0, "full'"}, {D_800935E8, "top"},  {D_80093620, "top'"},
        {D_80093658, "bottom"}, {D_80093690, "bottom'"}, {D_800936C8, "left"}, {D_80093700, "left'"},
        {D_80093738, "right"}, {D_80093770, "right'"}, {D_800937A8, "tl"},  {D_800937E0, "tl'"},
        {D_80093818, "tr"},   {D_80093850, "tr'"},   {D_80093888, "bl"},   {D_800938C0, "bl'"},
        {D_800938F8, "br"},   {D_80093930, "br'"},
    };
    if (c.w0 == 0xDE000000) {
        // A sub-list that isn't in the table falls through to the hexadecimal form below, so an
        // unexpected one shows its address in the failed comparison.
        for (const Named& n : regions)
            if (c.w1 == GameWord(n.list)) return n.name;
    }
    if (c.w0 == 0xE7000000) return "|";
    if (c.w0 == 0xDC080008 && c.w1 == GameWord(D_800933A0)) return "vp";
    if (c.w0 == 0xE3000A01 && c.w1 == 0x00300000) return "fill";
    if (c.w0 == 0xE200001C && c.w1 == 0x0F0A4000) return "rm";
    if (c.w0 == 0xF7000000 && c.w1 == 0x00010001) return "black";
    char b[48];
    // The second word holds the upper left corner and the first the lower right, in quarter pixels
    // with x from bit 12 up. Shifting by 14 drops the fraction too: x 159 is stored as 636 and
    // read back as 159.
    if (c.Opcode() == 0xF6) {
        std::snprintf(b, sizeof b, "rect(%u,%u,%u,%u)", (c.w1 >> 14) & 0x3FF, (c.w1 >> 2) & 0x3FF,
                      (c.w0 >> 14) & 0x3FF, (c.w0 >> 2) & 0x3FF);
        return b;
    }
    std::snprintf(b, sizeof b, "%08X:%08X", c.w0, c.w1);
    return b;
}

// The list's top-level commands and the calls, in the order they happened.
std::string Timeline(u32 start) {
    std::string out;
    size_t e = 0;
    auto put = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // The write pointer names the next free command, so a call stamped with a command's address
    // happened before that command was written and is put first. Calls left over at the end came
    // after the last command.
    for (const auto& c : zp2test::TraceList(start).commands) {
        // Commands inside a called sub-list are left out; the region's name already speaks for
        // them.
        if (c.depth != 0) continue;
        while (e < sEvents.size() && sEvents[e].at <= c.address) put(sEvents[e++].text);
        put(Token(c));
    }
    while (e < sEvents.size()) put(sEvents[e++].text);
    return out;
}

constexpr u32 kEnd[2] = {0xDF000000, 0};

class FrameRender : public ::testing::Test {
protected:
    // The looping tests also call this by hand before each case, so it has to restore every global
    // that a frame or a case changes. A test that alters another global needs it reset here.
    void SetUp() override {
        for (u8* l : {D_80093578, D_800935B0, D_800935E8, D_80093620, D_80093658, D_80093690, D_800936C8, D_80093700,
                      D_80093738, D_80093770, D_800937A8, D_800937E0, D_80093818, D_80093850, D_80093888, D_800938C0,
                      D_800938F8, D_80093930, D_800939B8})
            std::memcpy(l, kEnd, 8);
        std::memset(D_80170880, 0, sizeof(RacerState) * 8);
        std::memset(D_80090EA0, 0, sizeof(ViewRecord) * 4);
        kPrimary = zp2test::TestWord(0x200000);
        kSecondary = zp2test::TestWord(0x300000);
        // D_8017C7F0 is the pool in use and starts at the primary one; the render may switch it
        // during a frame but must bring it back.
        D_8017C7F0 = D_8017C8A0 = kPrimary;
        D_80178608 = kSecondary;
        D_8017C118 = 0;
        D_80170878 = 0;
        D_80091968 = 0;
        // Past frame 660, where the HUD fade has reached 255, so tests that don't set the frame
        // run with the HUD fully faded in.
        D_80091E74 = 700;
        D_80091E5C = 0;
        // The inset test raises this to 2 to have view 1 drawn inside view 0's screen.
        D_80174C14 = 1;
        D_8018D3D4 = 0.0f;
        D_8017C958 = 0;
        D_8017C940 = 0;
        D_80178750 = 0;
        D_80092B88 = 0;
        D_80092B8C = 0;
        D_80182EA8.setup.mode = 0;
        D_8017CA44 = 320;
        D_80173C18 = 240;
        D_80178694 = 1.0f;
        D_8017869C = 1.0f;
        D_80091E70 = 0;
        sHook = 0;
        sFadeSeen = -1;
        Viewports(0);
        list_ = zp2test::TestWord(0x100000);
        // Timeline reads from this same address, so each case overwrites the list of the one
        // before.
        D_80173CC0 = list_;
        sEvents.clear();
        zp2test::ClearWatchedCalls();
    }

    // The rectangles of the split mode, as the race's set-up writes them.
    static void Viewports(s32 mode) {
        struct R {
            s32 x, y, w, h;
        };
        // Rows are modes 0 to 6, and views that a mode lacks are zero-filled. The second entry of
        // row 0 is the inset: its centre is 121 + 38 = 159 and 192 + 18 = 210, which the inset
        // cases expect as 636 and 840 in quarter pixels.
        const R table[7][4] = {
            {{0, 0, 320, 240}, {121, 192, 76, 36}},
            {{0, 0, 320, 120}, {0, 120, 320, 120}},
            {{0, 0, 160, 240}, {160, 0, 160, 240}},
            {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}, {160, 120, 160, 120}},
            {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}},
            {{0, 0, 320, 120}, {0, 120, 160, 120}, {160, 120, 160, 120}},
            {{0, 0, 160, 240}, {160, 0, 160, 120}, {160, 120, 160, 120}},
        };
        for (s32 v = 0; v < 4; ++v) {
            const R& r = table[mode][v];
            // The record holds the corner and size, then half the size and the centre: view 1 of
            // mode 1 gets halves 160 and 60 and centre 160, 180.
            D_8017C968[v] = {r.x, r.y, r.w, r.h, r.w / 2.0f, r.h / 2.0f, r.x + r.w / 2.0f, r.y + r.h / 2.0f};
        }
    }

    void Draw(s32 mode) {
        D_80091E5C = mode;
        // Modes -1 and 7 would index outside the table, so they keep the viewports already
        // written.
        if (mode >= 0 && mode <= 6) Viewports(mode);
        func_8006D1EC();
    }

    s32 Count(const std::string& prefix) const {
        s32 n = 0;
        // A match at position 0 means the text starts with the prefix, so "H" counts the H1, H2
        // and H4 composers together.
        for (const Event& e : sEvents) n += e.text.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    u32 list_ = 0;
};

const char* const kTail = " vertexLights skinReset";
// Joins string literals at compile time, so the argument has to be a literal. The leading "full |"
// comes from the frame, the rest from the separator function.
#define SEP(rects) "full | | fill rm | black " rects

TEST_F(FrameRender, EachModeDrawsItsViewsInOrder) {
    struct Case {
        s32 mode;
        bool mirrorView1;
        std::string want;
    };
    // Scale and field for a half across the screen, a half down the side and a quarter. In modes 5
    // and 6 view 0 takes a half's pair while views 1 and 2 take the quarter's.
    const std::string half = "(0.9,32)", side = "(0.9,65)", quarter = "(0.6,40)";
    const Case cases[] = {
        {0, false, "full | S0@0(1,60) C0@0(1,60) full H1"},
        {1, false,
         "top | S0@0" + half + " vp bottom | S1@1" + half + " vp top | C0@0" + half + " vp full H2v0f0 bottom | C1@1" +
             half + " vp full H2v1f0 " SEP("rect(0,119,320,120)")},
        {1, true,
         "top | S0@0" + half + " vp bottom' | S1@1" + half + " vp top | C0@0" + half +
             " vp full H2v0f0 bottom' | C1@1" + half + " vp full H2v1f0 " SEP("rect(0,119,320,120)")},
        {2, false,
         "left | S0@0" + side + " right | S1@1" + side + " left | C0@0" + side + " vp full H2v0f1 right | C1@1" + side +
             " vp full H2v1f1 " SEP("rect(159,0,160,240)")},
        {3, false,
         "tl | S0@0" + quarter + " tr | S1@1" + quarter + " tl | C0@0" + quarter + " vp full H4v0 tr | C1@1" +
             quarter + " vp full H4v1 bl | S2@2*" + quarter + " br | S3@3*" + quarter + " bl | C2@2*" + quarter +
             " vp full H4v2 br | C3@3*" + quarter + " vp full H4v3 " SEP("rect(0,119,320,120) rect(159,0,160,240)")},
        // Mode 4 restores the full screen before the viewport for view 0.
        {4, false,
         "tl | S0@0" + quarter + " tr | S1@1" + quarter + " tl | C0@0" + quarter + " full vp H4v0 tr | C1@1" +
             quarter + " vp full H4v1 bl | S2@2*" + quarter + " C2@2*" + quarter +
             " vp full H4v2 " SEP("rect(0,119,160,120) rect(159,0,160,120) rect(159,119,320,240)")},
        {5, false,
         "top | S0@0" + half + " C0@0" + half + " vp full H2v0f0 bl | S1@1*" + quarter + " br | S2@2*" + quarter +
             " bl | C1@1*" + quarter + " vp full H4v1 br | C2@2*" + quarter +
             " vp full H4v2 " SEP("rect(0,119,320,120) rect(159,120,160,240)")},
        {6, false,
         "left | S0@0" + side + " C0@0" + side + " vp full H2v0f1 tr | S1@1*" + quarter + " br | S2@2*" + quarter +
             " tr | C1@1*" + quarter + " vp full H4v1 br | C2@2*" + quarter +
             " vp full H4v2 " SEP("rect(160,119,320,120) rect(159,0,160,240)")},
        {7, false, ""},
        {-1, false, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        // Has to follow SetUp, which clears the view records.
        D_80090EA0[1].altSetup = c.mirrorView1 ? 1 : 0;
        Draw(c.mode);
        // A mode outside 0 to 6 draws no view and no separator, leaving only the tail; kTail opens
        // with a space, so the empty case spells the tail out without it.
        EXPECT_EQ(Timeline(list_), c.want + (c.want.empty() ? "vertexLights skinReset" : kTail))
            << "mode " << c.mode << (c.mirrorView1 ? " mirrored" : "");
        // The primary pool again, its slot count where views 0 and 1 (5 and 6: view 0) left it.
        EXPECT_EQ(D_8017C7F0, kPrimary) << "mode " << c.mode;
        // Mode 3 draws four views but ends at 24, since views 2 and 3 run on the second pool and
        // their slots must not stay in the primary count. Modes 5 and 6 keep only view 0's 12.
        const s32 slots[8] = {12, 24, 24, 24, 24, 12, 12, 0};  // set-up 5 and contents 7 a view
        const s32 want = c.mode >= 0 && c.mode <= 6 ? slots[c.mode] : 0;
        EXPECT_EQ(D_8017C118, want) << "mode " << c.mode;
    }
}

TEST_F(FrameRender, ArenaRacesTakeTheNarrowerFields) {
    struct Case {
        s32 mode;
        const char* view0;
    };
    // Against the ordinary fields of 60, 32, 65 and 40, mode 0 stays at 60 and the others drop to
    // 28, 60 and 37; the scales don't change.
    for (const Case& c : {Case{0, "S0@0(1,60)"}, Case{1, "S0@0(0.9,28)"}, Case{2, "S0@0(0.9,60)"},
                          Case{3, "S0@0(0.6,37)"}}) {
        SetUp();
        D_8017C958 = 1;
        Draw(c.mode);
        EXPECT_NE(Timeline(list_).find(c.view0), std::string::npos) << "mode " << c.mode;
    }
}

TEST_F(FrameRender, HudFadeFollowsTheRaceFrame) {
    struct Case {
        s32 frame, fade;
    };
    // The fade is 0 up to frame 480, then rises by 255 over 180 frames and stays at 255. It
    // truncates: frame 570 gives 90 * 255 / 180 = 127.5, so 127, and frame 659 gives 253.
    for (const Case& c : {Case{0, 0}, Case{480, 0}, Case{481, 1}, Case{570, 127}, Case{659, 253}, Case{660, 255},
                          Case{5000, 255}}) {
        SetUp();
        D_80091E74 = c.frame;
        // Mode 3 runs four composers and sFadeSeen keeps the last one's value, so the check fails
        // if an earlier composer's 7 gets through.
        Draw(3);
        EXPECT_EQ(D_80158A20, 7) << "the last composer's";
        // Every composer sees the frame's fade, whatever the one before left.
        EXPECT_EQ(sFadeSeen, c.fade) << "frame " << c.frame;
    }
}

TEST_F(FrameRender, HudIsGatedByTheHookTheCheatAndTheDemoRace) {
    struct Case {
        const char* name;
        int hook;
        u32 cheats;
        s32 gameMode;
        s32 composers[7];  // modes 0 to 6
    };
    // Either of the bits 0x1000 and 0x4000 hides the HUD; 0xAFFF is the low sixteen bits without
    // those two and hides nothing. Game mode 14 keeps the HUD in split modes 0 and 1 only.
    const Case cases[] = {
        {"shown", 0, 0, 0, {1, 2, 2, 4, 3, 3, 3}},
        {"hook", 0x4000, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"cheat 0x1000", 0, 0x1000, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"cheat 0x4000", 0, 0x4000, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"other cheats", 0, 0xAFFF, 0, {1, 2, 2, 4, 3, 3, 3}},
        {"demo race", 0, 0, 14, {1, 2, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (s32 mode = 0; mode < 7; ++mode) {
            SetUp();
            sHook = c.hook;
            D_80092B88 = c.cheats;
            D_80182EA8.setup.mode = c.gameMode;
            D_80092B8C = 0x4000;  // no demo messages in the way
            Draw(mode);
            EXPECT_EQ(Count("H"), c.composers[mode]) << c.name << ", mode " << mode;
        }
    }
}

TEST_F(FrameRender, HudRectangleKeepsOffTheScreenEdgesMore) {
    struct Case {
        s32 mode, view;
        HudRect want;
    };
    // An edge on the screen's border is moved in by 22 across or 16 down, an inner edge by 10 or
    // 4: the right half, 160 to 320, gives 170 to 298, and the top half ends at 120 - 4 = 116.
    const Case cases[] = {
        {1, 0, {22, 298, 16, 116, 0, 0}},   // top half
        {1, 1, {22, 298, 124, 224, 0, 0}},  // bottom half
        {2, 1, {170, 298, 16, 224, 0, 0}},  // right half
        {3, 1, {170, 298, 16, 116, 0, 0}},  // top-right quarter
        {4, 2, {22, 150, 124, 224, 0, 0}},  // bottom-left beside the empty quarter
        {6, 2, {170, 298, 124, 224, 0, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        Viewports(c.mode);
        // Only the view asked about draws its HUD: the others' rectangles are
        // overwritten later otherwise.
        D_80091E5C = c.mode;
        // Later views get the asked view's rectangle, so whichever composer runs last leaves the
        // wanted result in sLastRect.
        for (s32 v = c.view + 1; v < 4; ++v) D_8017C968[v] = D_8017C968[c.view];
        // Called directly because Draw would lay out the viewports again and undo the copies.
        func_8006D1EC();
        const HudRect& r = sLastRect;
        EXPECT_EQ((std::vector<s32>{r.left, r.right, r.top, r.bottom}),
                  (std::vector<s32>{c.want.left, c.want.right, c.want.top, c.want.bottom}))
            << "mode " << c.mode << " view " << c.view;
    }
}

// The inset's viewport record and commands, from the end of view 0's contents.
struct InsetCase {
    const char* name;
    f32 fraction;
    s32 parity;
    bool mirrored;
    // In quarter pixels: the inset is 76 wide, so half open its half width is 38 * 0.5 = 19, or 76
    // quarters. Mirroring negates only the x scale and leaves the scissor as it was.
    s16 scaleX, scaleY, transX, transY;
    u32 ulx, uly, lrx, lry;  // scissor, 10.2
};

TEST_F(FrameRender, InsetViewOpensFromTheCentreOfItsRectangle) {
    // The fraction is held to 0 to 1, so -2 gives the closed result and 1.5 the fully open one.
    // The scissor is the centre less and plus the scale: 636 - 76 = 560 and 636 + 76 = 712.
    const InsetCase cases[] = {
        {"half open", 0.5f, 0, false, 76, 36, 636, 840, 560, 804, 712, 876},
        {"closed", 0.0f, 0, false, 0, 0, 636, 840, 636, 840, 636, 840},
        {"below closed", -2.0f, 0, false, 0, 0, 636, 840, 636, 840, 636, 840},
        {"past open", 1.5f, 0, false, 152, 72, 636, 840, 484, 768, 788, 912},
        {"mirrored", 0.5f, 0, true, -76, 36, 636, 840, 560, 804, 712, 876},
        {"odd parity", 0.5f, 1, false, 76, 36, 636, 840, 560, 804, 712, 876},
    };
    for (const InsetCase& c : cases) {
        SetUp();
        D_80174C14 = 2;
        D_8018D3D4 = c.fraction;
        D_80091E70 = c.parity;
        D_80090EA0[1].altSetup = c.mirrored ? 1 : 0;
        // Elements 0, 1, 4 and 5 hold marks that the render must replace; the 511 and 0 beside
        // them must come through unchanged. The record of the other parity must keep all eight
        // values.
        const s16 before[8] = {1, 2, 511, 0, 5, 6, 511, 0};
        std::memcpy(D_800934C0, before, 16);
        std::memcpy(D_800934D0, before, 16);
        D_80093B08 = 0;
        Draw(0);
        s16* vp = c.parity ? D_800934D0 : D_800934C0;
        const s16* other = c.parity ? D_800934C0 : D_800934D0;
        EXPECT_EQ((std::vector<s16>(vp, vp + 8)),
                  (std::vector<s16>{c.scaleX, c.scaleY, 511, 0, c.transX, c.transY, 511, 0}))
            << c.name;
        EXPECT_EQ((std::vector<s16>(other, other + 8)), (std::vector<s16>(before, before + 8))) << c.name;
        char scissor[48];
        // Both corners are packed alike, x from bit 12 and y below it, already in quarter pixels.
        std::snprintf(scissor, sizeof scissor, "%08X:%08X", 0xED000000 | c.ulx << 12 | c.uly, c.lrx << 12 | c.lry);
        char viewport[32];
        std::snprintf(viewport, sizeof viewport, "DC080008:%08X", GameWord(vp));
        // The inset's set-up and contents run even when it is closed and its scissor is empty.
        // They come after view 0's contents and before the return to the full region and view 0's
        // HUD.
        const std::string want = std::string("full | S0@0(1,60) C0@0(1,60) | ") + viewport + " " + scissor +
                                 " DB040004:00000006 DB04000C:00000006 DB040014:0000FFFA DB04001C:0000FFFA"
                                 " S1@1(0.67,25) C1@1(0.67,25) full H1" +
                                 kTail;
        EXPECT_EQ(Timeline(list_), want) << c.name;
        EXPECT_EQ(D_80093B08, GameWord(D_800939B8)) << c.name;
    }
}

TEST_F(FrameRender, SeparatorsCutTheScreenWithBlackLines) {
    struct Case {
        void (*separator)();
        s32 w, h;
        const char* rects;
    };
    // Each line runs from one less than the middle to the middle: 240 / 2 gives 119 to 120. With
    // 641 by 481 the halves are 320 and 240, so the lines start at 319 and 239.
    const Case cases[] = {
        {func_80067080, 320, 240, "rect(0,119,320,120)"},
        {func_80067160, 320, 240, "rect(159,0,160,240)"},
        {func_80067240, 320, 240, "rect(0,119,320,120) rect(159,0,160,240)"},
        {func_80067360, 320, 240, "rect(0,119,160,120) rect(159,0,160,120) rect(159,119,320,240)"},
        {func_80067494, 320, 240, "rect(160,119,320,120) rect(159,0,160,240)"},
        {func_800675B8, 320, 240, "rect(0,119,320,120) rect(159,120,160,240)"},
        // Halves truncate.
        {func_80067240, 641, 481, "rect(0,239,641,240) rect(319,0,320,481)"},
    };
    for (const Case& c : cases) {
        SetUp();
        D_8017CA44 = c.w;
        D_80173C18 = c.h;
        c.separator();
        // Called outside a frame, a separator writes no "full |" in front, unlike the SEP text of
        // the mode cases.
        EXPECT_EQ(Timeline(list_), std::string("| fill rm | black ") + c.rects);
    }
}

TEST_F(FrameRender, RacersAreLitBeforeTheViews) {
    // The number of racers to light. SetUp leaves it at 0, which is why no lighting calls appear
    // in the other tests' timelines.
    D_80091968 = 2;
    for (s32 i = 0; i < 2; ++i) {
        // The x differs by racer, 1 and 2, so lights filled from the wrong racer's point would be
        // noticed.
        D_80170880[i].rearPoint[0] = 1.0f + i;
        D_80170880[i].rearPoint[1] = 2.0f;
        D_80170880[i].rearPoint[2] = 3.0f;
    }
    Draw(0);
    // Only the start of the timeline is compared: both racers are lit, each ambient first and then
    // lights, before the first region is set.
    EXPECT_EQ(Timeline(list_).rfind("ambient lights ambient lights full |", 0), 0u) << Timeline(list_);
    const auto ambient = zp2test::WatchedCalls("func_800F1B64");
    const auto fill = zp2test::WatchedCalls("func_800EE224");
    ASSERT_EQ(ambient.size(), 2u);
    ASSERT_EQ(fill.size(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(ambient[i].args[0], GameWord(&D_80170880[i].lights));
        EXPECT_EQ(ambient[i].args[1], GameWord(&D_80170880[i].tracker));
        EXPECT_EQ(fill[i].args[0], GameWord(&D_80170880[i].lights));
        EXPECT_EQ(fill[i].args[1], zp2test::FloatArg(1.0f + f32(i)));
        EXPECT_EQ(fill[i].args[3], zp2test::FloatArg(3.0f));
    }
}

TEST_F(FrameRender, TailRunsTheLightingPauseAndDemoPasses) {
    struct Case {
        const char* name;
        s32 paused, pauseFade, cameraMode, gameMode;
        u32 entered;
        const char* tail;
    };
    // Vertex lighting runs only when not paused. The overlay needs a nonzero fade and a camera
    // mode other than 6, and the demo pass needs game mode 14 with bit 0x4000 of the entered word
    // clear.
    const Case cases[] = {
        {"racing", 0, 0, 0, 0, 0, "vertexLights skinReset"},
        {"paused", 1, 0, 0, 0, 0, "skinReset"},
        {"pause overlay", 1, 1, 0, 0, 0, "skinReset pause"},
        {"pause overlay under camera mode 6", 1, 255, 6, 0, 0, "skinReset"},
        {"demo race", 0, 0, 0, 14, 0, "vertexLights skinReset demo"},
        {"demo race, messages off", 0, 0, 0, 14, 0x4000, "vertexLights skinReset"},
        {"demo race, other entered bits", 0, 0, 0, 14, 0x00400000, "vertexLights skinReset demo"},
    };
    for (const Case& c : cases) {
        SetUp();
        D_8017C940 = c.paused;
        D_80178750 = c.pauseFade;
        D_80090EA0[0].mode = c.cameraMode;
        D_80182EA8.setup.mode = c.gameMode;
        D_80092B8C = c.entered;
        // Mode 7 draws no views, so the timeline holds the tail alone.
        Draw(7);
        EXPECT_EQ(Timeline(list_), c.tail) << c.name;
    }
}

TEST_F(FrameRender, DrawStampAndRacerTogglesMoveEveryFrame) {
    D_8017C8A4 = 41;
    // Racer 2 starts at 1 and the others at 0, so one frame shows the toggle going both ways,
    // while racer 4 must stay as it was.
    for (s32 i = 0; i < 5; ++i) D_80170880[i].lights.drawToggle = u8(i == 2);
    Draw(7);
    EXPECT_EQ(D_8017C8A4, 42);
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(D_80170880[i].lights.drawToggle, i == 2 ? 0 : 1) << i;
    EXPECT_EQ(D_80170880[4].lights.drawToggle, 0) << "only racers 0 to 3";
    // No SetUp in between: the second frame has to flip racer 0 back from the 1 that the first one
    // left.
    Draw(7);
    EXPECT_EQ(D_80170880[0].lights.drawToggle, 0);
}

}  // namespace
