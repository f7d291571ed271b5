// The bike selection page: each player joins with a controller, turns a ring
// of bikes on a panel of their own, reads its ratings and confirms; when all
// who joined are ready the race starts. Bike models load in the background.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/draw/draw.h"
#include "game/frontend/bike_select.h"
#include "game/frontend/loader_thread.h"
#include "game/sound/sound.h"

namespace {

using frontend::Page;

// Runs the selection page by messages: func_800BA608 receives a number and passes opening,
// updating, input and the drawing passes to the functions here. The state is shared globals, with
// one BikeSelectPlayer per slot, a cursor per slot in the page and the number of active players in
// D_800E4630. func_800B7308 writes target placements and Placement eases the shown ones towards
// them on updates. Open starts the loader thread, the ways out set D_800E46A0 to stop it, and
// Close waits for its end before releasing anything.
enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kPlateOverlay = 4,
    kPanel = 5,
    kPanelAgain = 6,
    kIcons = 9,
    kPanelTexts = 10,
    kSegments = 11,
    kInput = 12,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingStep = 16,
    kBackdrop = 18,
    kView = 19,
    kAttract = 20,
    kPerPlayer = 22,
    kUnavailable = 24,
};

enum Button : u32 {
    kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000,
    kL = 0x0020, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001,
};
constexpr u32 kChoose = kA | kStart, kGoBack = kB | kZ;
constexpr u32 kDirections = 0x0F00 | 0xF0000;
constexpr s32 kSlots = 4;
constexpr s32 kPages[6] = {103, 104, 139, 100, 102, 132};
constexpr s32 kSecondPlates = 140;

BikeSelectPlayer& Slot(s32 s) { return D_800E4448[s & 3]; }
// A leaving slot still counts as joined until Placement has shrunk it and cleared its profile,
// though D_800E4630 no longer includes it.
bool Joined(s32 s) { return Slot(s).profile != 0; }
RaceSetup& Setup() { return D_80182EA8.setup; }
bool Route() { return D_800E0084 != 0; }
bool Contest() { return Setup().mode >= 6 && Setup().mode <= 9; }
s32& Cursor(u32 page, s32 s) { return Page(page).cursor[s & 3]; }
void Stamp(BikeSelectPlayer& p) { p.lastAction = D_80092B5C; }
void Sound(s32 id, s32 volume, s32 mix, f32 pitch) { func_8005CCE0(id, volume, 64, mix, pitch); }
void Select() { Sound(25, 0x10000, 0x20, 1.0f); }

// Layouts are rows of ten floats, one row per player, matching the ten entries of a slot's target.
// With nobody joined there is no layout and the result is null.
const f32* Table(s32 joined) {
    const SavedRecord& r = D_80182EA8;
    switch (joined) {
    case 1: return D_800E00A0;
    case 2: return r.twoPlayerSplit == 0 ? D_800E00C8 : D_800E0118;
    case 3: return r.threePlayerLayout == 0 ? D_800E0168 : r.twoPlayerSplit == 0 ? D_800E0258 : D_800E01E0;
    case 4: return D_800E02D0;
    default: return nullptr;
    }
}

bool Unavailable(s32 x) {
    const SavedRecord& r = D_80182EA8;
    // The range test comes first because the later lines index saved arrays with x. The first ten
    // bikes are open to everyone; bike 11 needs leagueWords[1] and is refused outright in the
    // second set.
    if (x < 0 || x >= bikes::kChoices) return true;
    if (x >= bikes::kBikes) return r.secondRiders[x % bikes::kBikes] == 0;
    if (x < 10) return false;
    if (bikes::SecondSet()) return true;
    return r.leagueWords[x - 10] == 0;
}

void Leave(s32 slot, u32 to) {
    D_800E46A0 = 1;
    // View reads this slot number to decide which panel takes part in the transition.
    D_800E4628 = slot;
    func_800C9138(to, 1);
}

// Covers a fixed share of the remaining distance, so it gets close without arriving; unlike
// bikes::Approach it has no minimum step. Placement therefore snaps small values itself.
void Approach(f32& p, f32 t, f32 rate) { p += rate * (t - p); }

void Placement(BikeSelectPlayer& s) {
    f32* p = s.place;
    const f32* t = s.target;
    const f32 rate = s.leaving ? 0.15f : 0.08f;
    for (s32 i : {2, 4, 5, 6, 7, 9}) Approach(p[i], t[i], rate);
    // Entries 0, 1 and 3 go together. While entry 3 has a target above 0 they ease like the rest;
    // otherwise 0 and 1 stay put until 3 has reached 0, so the panel does not slide while it
    // disappears.
    if (t[3] > 0.0f) {
        for (s32 i : {0, 1, 3}) Approach(p[i], t[i], rate);
    } else if (p[3] > 1.0f) {
        // A panel larger than 1 goes away by growing: from 1.5 it passes 6 after 29 steps of 5
        // percent, then drops to 0 at its new position.
        p[3] *= 1.05f;
        if (p[3] > 6.0f) {
            p[3] = 0.0f;
            p[0] = t[0];
            p[1] = t[1];
        }
    } else {
        Approach(p[3], t[3], rate);
        if (p[3] < 0.01f) {
            p[3] = 0.0f;
            p[0] = t[0];
            p[1] = t[1];
        }
    }
    // Clearing the profile is what frees the slot for joining again, and it waits until both sizes
    // have shrunk away.
    if (s.leaving && p[7] < 0.01f && p[3] < 0.01f) s.profile = 0;
}

void Up(s32& v, s32 by) { v = std::min(255, v + by); }
void Down(s32& v, s32 by) { v = std::max(0, v - by); }

void Fades(BikeSelectPlayer& s, s32 cursor) {
    if (s.ready) {
        Up(s.nameFade, 12);
        Up(s.readyFade, 12);
    } else {
        Down(s.nameFade, 12);
        Down(s.readyFade, 12);
    }
    if (s.information) Up(s.informationFade, 16);
    else Down(s.informationFade, 16);
    if (s.plateChoice == cursor) {
        Up(s.plateAlpha, 32);
    } else {
        // The old plate fades out before the new choice replaces it: from 255 that takes eight
        // steps of 32, and the new plate rises from 0 on the next update.
        const s32 was = s.plateAlpha;
        Down(s.plateAlpha, 32);
        if (was <= 32) s.plateChoice = cursor;
    }
}

s32 HintText() {
    // The tests run from special to general: mode 11 wins over the player count, and the route
    // wins over a contest.
    if (Setup().mode == 11) return 128;
    switch (D_800E4630) {
    case 0: return 132;
    case 1: return Route() ? 134 : Contest() ? 130 : Setup().maxHumans < 2 ? 134 : 133;
    case 2: return Route() ? 131 : Contest() ? 129 : 135;
    case 3: return Route() ? 131 : 135;
    default: return 134;
    }
}

void Angles() {
    for (s32 s = 0; s < kSlots; ++s) {
        f32& a = D_800E4638[s];
        // The platform turns one degree an update, but swings back towards 0 while the information
        // view is open.
        a = Slot(s).information ? a * 0.9f : a + 1.0f;
        if (D_800E4A9C != 5) D_800E4648[s] -= 0.3333f;
        // Wrapping waits for the transition to end because View multiplies these angles by its
        // progress: going from 180 to -180 at half way would jump from 90 to -90.
        if (D_800E1F78 >= 1.0f) {
            if (a >= 180.0f) a -= 360.0f;
            if (D_800E4648[s] < -180.0f) D_800E4648[s] += 360.0f;
        }
    }
}

void Update(u32 page, s32 input) {
    Page(page).count = bikes::kChoices;
    Angles();
    for (s32 s = 0; s < kSlots; ++s)
        if (Joined(s)) bikes::Profile(Slot(s)).model = Cursor(page, s);
    // The page's bars follow slot 0's cursor, whoever else has joined. Ratings are divided by 9 to
    // give the 0 to 1 range that func_800BA184 expects.
    const s32 bike = bikes::Bike(Cursor(page, 0));
    for (s32 i = 0; i < bikes::kRatings; ++i)
        D_800E4658[i] = bikes::Approach(D_800E4658[i], f32(bikes::Rating(bike, i)) / 9.0f);
    if (input == 0 || frontend::Menu().queuedPage == GameWord(&D_800E3F10)) {
        for (BikeSelectPlayer& s : D_800E4448) {
            if (!s.ready) continue;
            Up(s.nameFade, 12);
            Down(s.readyFade, 12);
        }
        return;
    }
    for (s32 s = 0; s < kSlots; ++s) {
        BikeSelectPlayer& p = Slot(s);
        const u32 pressed = D_801820D8[s].pressed;
        if (!Joined(s)) {
            // Joining is refused on the route, when the setup's limit is reached or once a
            // transition state of 2 or more is on; in a contest the only slot that may join is 1.
            const bool may = D_800E4A9C < 2 && !Route() && D_800E4630 < Setup().maxHumans && (!Contest() || s == 1);
            if (may && (pressed & kChoose)) {
                Sound(14, 50000, 0, 1.75f);
                func_800B7564(s, 0);
            } else if ((pressed & kGoBack) && D_800E4630 == 0 && D_800E4A9C == 0 && D_800E469C != 0) {
                // A controller that has not joined can leave the page when nobody has joined and
                // the loader has reported its end in D_800E469C; before that the press has no
                // effect.
                D_800E46A0 = 1;
                func_800DAD08();
                func_800C9138(frontend::Menu().history[0], 1);
            }
            continue;
        }
        Placement(p);
        // Asked again because Placement may just have cleared the profile.
        if (Joined(s)) Fades(p, Cursor(page, s));
    }
    if (D_800E4630 == 0) func_800DAC0C(102, 0, 255, 255, 255, 64, 0, 96);
    func_800D8100(HintText(), s32(page));
}

void Open(u32 page) {
    FrontEndPage& pg = Page(page);
    pg.heading = bikes::SecondSet() ? 125 : 107;
    D_800E4694 = D_80090CF8;
    // Input stores a slot number here before going to the D_800E1840 page. A value of 0 or more
    // therefore means a return from there, and the players and their state are kept.
    if (D_80092CC4 < 0) {
        for (BikeSelectPlayer& s : D_800E4448) {
            s.profile = 0;
            s.ready = s.leaving = s.information = 0;
            s.lastAction = 0;
            s.nameFade = s.readyFade = s.informationFade = 0;
            s.plateChoice = s.plateAlpha = 0;
        }
        std::fill(std::begin(D_800E4658), std::end(D_800E4658), 0.0f);
        D_800E4630 = 0;
        const s32 humans = std::clamp(Setup().humans, 0, kSlots);
        for (s32 i = 0; i < humans; ++i) {
            s32 slot = i;
            if (Route()) {
                const u32 profile = Setup().players[i];
                // On the route a player gets the slot of the controller port kept in the profile,
                // or the entry's own number without a profile.
                slot = profile != 0 ? GamePtr<ProfileRecord>(profile)->port & 3 : i;
            }
            func_800B7564(slot, 1);
        }
        D_800E4628 = -1;
        // The number present at opening is remembered, as BackSlot lets no one drop out
        // individually below it.
        D_800E4634 = D_800E4630;
        D_800E462C = D_800E4630 == 1 ? 0 : 1;
    } else {
        D_80092CC4 = -1;
    }
    D_800E0088 = -0x10000;
    D_800E008C = 0.0f;
    for (s32 s = 0; s < kSlots; ++s) {
        D_800E4648[s] = 0.0f;
        // Slots start at 0, 250, 500 and 750 degrees; Angles takes off 360 at a time, so the last
        // needs more than one update to come into range.
        D_800E4638[s] = 250.0f * f32(s);
    }
    for (s32 s = 0; s < kSlots; ++s) {
        if (Route()) {
            if (Joined(s)) Cursor(page, s) = bikes::Choice(Slot(s));
            continue;
        }
        const u32 profile = Setup().players[s];
        if (profile == 0) continue;
        s32& word = GamePtr<ProfileRecord>(profile)->model;
        // A stored choice that is not available falls back to its plain bike, and if that is
        // locked too, to bike 0.
        if (Unavailable(word)) word = bikes::Bike(word);
        if (Unavailable(word)) word = 0;
        Cursor(page, s) = word;
    }
    pg.count = 5;
    for (s32 i = 0; i < 6; ++i) {
        const s32 entry = i == 4 && bikes::SecondSet() ? kSecondPlates : kPages[i];
        D_800E466C[i] = u16(func_80063B0C(u32(entry)));
    }
    // One image record of each plate bank stands in for another.
    auto swap = [](u16 handle, u32 to, u32 from) {
        // The size test on the source also covers the destination, since both calls copy from a
        // higher offset down to 216.
        if (handle == 0 || func_800639D0(handle) < from + 24) return;
        const u32 b = func_800639B0(handle);
        std::copy_n(GamePtr<u8>(b + from), 24, GamePtr<u8>(b + to));
    };
    swap(D_800E466C[4], 216, bikes::SecondSet() ? 312 : 480);
    swap(D_800E466C[5], 216, 312);
    // The loader takes a nonzero entry for something already loaded, so these must be zero before
    // it starts.
    std::fill(std::begin(D_800E4678), std::end(D_800E4678), u16(0));
    D_800E4698 = 0;
    D_800E469C = 0;
    D_800E46A0 = 0;
    // Started last: the loader stops at once if D_800E46A0 is still set, and it reads the profiles
    // and choices prepared above.
    frontend::LoaderStart(GameWord(reinterpret_cast<const void*>(&func_800BA414)));
}

void Close() {
    // A load still running would write into heap the next page takes.
    frontend::LoaderWait(D_800E469C);
    for (u16& h : D_800E4678) {
        if (h != 0) func_80063878(h);
        h = 0;
    }
    // Both tables are put back from their copies, so what the loader entered for this page does
    // not stay listed after it closes.
    std::copy(std::begin(D_80181FD0), std::end(D_80181FD0), std::begin(D_801822E0));
    std::copy(std::begin(D_80181F00), std::end(D_80181F00), std::begin(D_80182280));
    D_800E4698 = 0;
    for (u16& h : D_800E466C) {
        if (h != 0) func_80063878(h);
        h = 0;
    }
    D_80090CF8 = D_800E4694;
}

void Split() {
    SavedRecord& r = D_80182EA8;
    // With two players the flag simply toggles; one or four have nothing to switch.
    if (D_800E4630 == 2) {
        r.twoPlayerSplit = r.twoPlayerSplit == 0 ? 1 : 0;
    } else if (D_800E4630 == 3) {
        // (0, 0) -> (1, 1) -> (0, 1) -> (0, 0)
        if (r.twoPlayerSplit == 0 && r.threePlayerLayout == 0) {
            r.twoPlayerSplit = r.threePlayerLayout = 1;
        } else if (r.twoPlayerSplit != 0) {
            r.twoPlayerSplit = 0;
            r.threePlayerLayout = 1;
        } else {
            r.twoPlayerSplit = r.threePlayerLayout = 0;
        }
    }
    if (D_800E4630 == 2 || D_800E4630 == 3) func_8005CCE0(16, 0x10000, 64, 0, 1.0f);
    // Table chooses its layout by these two flags, so the targets must be set again. With -1 and
    // no snap the panels glide from where they are.
    func_800B7308(-1, 0);
}

s32 Input(s32 slot) {
    BikeSelectPlayer& p = Slot(slot);
    const MenuInput& r = D_801820D8[slot & 3];
    // A result of 1 means the input was dealt with here. A leaving slot swallows whatever is held,
    // and a confirmed one lets just the back buttons through, so its choice cannot change.
    if (p.leaving && r.held != 0) return 1;
    if (p.ready && (r.held & ~kGoBack) != 0) return 1;
    if (!p.information) {
        // The held buttons add up here across slots until kRingStep applies the sum and clears it.
        if (r.held & kCLeft) D_800E008C += 0.25f;
        if (r.held & kCRight) D_800E008C -= 0.25f;
    }
    if (D_800E4A9C == 0) {
        if (r.pressed & kR) {
            D_800E46A0 = 1;
            // The slot number in D_80092CC4 is what makes Open keep the players on the way back.
            D_80092CC4 = D_800E4628 = slot;
            Select();
            func_800C9138(GameWord(&D_800E1840), 0);
            return 1;
        }
        if (r.pressed & kL) {
            Split();
            return 1;
        }
        if (r.pressed & (kCUp | kCDown)) {
            // If both buttons arrive together, C-up wins and the information opens.
            const bool leaving = (r.pressed & kCUp) == 0;
            p.information = leaving ? 0 : 1;
            if (leaving) Stamp(p);
            func_800B7308(-1, 0);
            func_8005CCE0(16, 0x10000, 64, 0, 1.0f);
            return 1;
        }
    }
    // The stamp restarts the 85-count glow that bikes::Highlight gives the platform.
    if (r.held & kDirections) Stamp(p);
    return 0;
}

s32 SelectSlot(s32 slot) {
    BikeSelectPlayer& p = Slot(slot);
    if (!p.ready) Select();
    p.ready = 1;
    s32 ready = 0;
    s32 flags[kSlots] = {};
    for (s32 s = 0; s < kSlots; ++s) {
        flags[s] = Joined(s) && Slot(s).ready ? 1 : 0;
        ready += flags[s];
    }
    // Two confirmed out of three joined keep waiting. A leaving slot is not confirmed and is
    // already off the count, so it does not hold up the others.
    if (ready == D_800E4630 && ready >= Setup().minHumans) {
        D_800E46A0 = 1;
        if (Route()) {
            func_800C9138(GameWord(&D_800E3F10), 0);
            D_800E0084 = 0;
            return 0;
        }
        func_800DF36C(flags[0], flags[1], flags[2], flags[3]);
        func_8005FF44(0);
        return 0;
    }
    // A player who confirms before the others gets the normal panel back, and the targets have to
    // follow.
    if (p.information) {
        p.information = 0;
        func_800B7308(-1, 0);
    }
    Stamp(p);
    return 0;
}

void BackSlot(s32 slot) {
    BikeSelectPlayer& p = Slot(slot);
    // Back undoes one thing at a time: first the confirmation, then the player's place on the
    // page, and at last the page itself.
    if (p.ready) {
        p.ready = 0;
        Stamp(p);
        Select();
        return;
    }
    if (Route()) {
        D_800E0084 = 0;
        Leave(slot, GameWord(&D_800E3F10));
        return;
    }
    if (Setup().mode == 11) {
        Leave(slot, GameWord(&D_800E4064));
        return;
    }
    if (p.leaving) return;
    // Opened with two and joined by a third, one player may drop out; at two again, back leaves
    // the page. In a contest slot 0 cannot drop out alone.
    if (D_800E4630 > std::max(1, D_800E4634) && (slot != 0 || !Contest())) {
        p.leaving = 1;
        // Placement shrinks the panel towards these zeros. The layout call below skips leaving
        // slots, so they stay, and the count is lowered first so that the others get the smaller
        // layout.
        p.target[7] = p.target[3] = 0.0f;
        D_800E4630 -= 1;
        func_800B7308(-1, 0);
        Sound(15, 50000, 0, 1.75f);
        return;
    }
    Leave(slot, frontend::Menu().history[0]);
}

// The panel's first pass: the bike, then its rider's shadow.
void Panel(s32 slot) {
    const BikeSelectPlayer& p = Slot(slot);
    // Confirming dims the bike to about half, 255 - 127 = 128, while the information view hides it
    // completely. A strength of 12 or less is not drawn.
    const f32 b = f32(255 - p.nameFade / 2) * f32(255 - p.informationFade) * D_800E1F78 / 255.0f;
    if (b <= 12.0f) return;
    const s32 alpha = std::min(s32(b), 255);
    const s32 choice = D_800E4AA0[slot & 3];
    if (const u32 model = bikes::PanelModel(choice); model != 0) func_800B7DD8(model, alpha);
    if (bikes::RiderReady(choice)) func_800B96B4(slot, alpha);
}

// The second pass, under the light sweep: the bike and its posed rider.
void PanelAgain(s32 slot) {
    const BikeSelectPlayer& p = Slot(slot);
    if (p.informationFade >= 255) return;
    // The sweep is strongest with the light at the centre, 48 at full brightness, and reaches 0 at
    // 72 to either side.
    const s32 sweep = D_800E0088 > -256 ? std::clamp(s32(48.0f * D_800E009C - 2.0f * std::abs(D_800E0088) / 3.0f), 0, 255) : 0;
    const s32 alpha = std::min(s32(f32(255 - p.informationFade) * D_800E1F78), 255);
    const s32 choice = D_800E4AA0[slot & 3];
    const u32 model = bikes::PanelModel(choice);
    if (model != 0 && alpha > 12) func_800B83D4(model, alpha, sweep);
    if (bikes::RiderReady(choice)) func_800B91E8(slot, 255, p.nameFade);
}

// The panels' texts in glyph quads: the alpha picks the faded palette.
constexpr s32 kTextSize = 16;
constexpr u32 kWhite = 0xFFFFFFFF, kNameTop = 0xFFA0A080, kNameBottom = 0xFF804020, kReadyColour = 0xFF703080;
// The player's name in one colour pair, a space, the bike's name in another.
constexpr char kNameLine[] = "zcglxyabcgls";
constexpr char kReadyLine[] = "zclxys";

u32 TextList() { return GameWord(&D_80173CC0); }

void BeginText() {
    func_80065224(TextList());
    func_80065370(TextList(), 0);
}

void NameLine(const BikeSelectPlayer& p, s32 choice, s32 x, s32 y, u32 nameTop, u32 nameBottom, s32 alpha) {
    BeginText();
    func_80066574(TextList(), GameWord(kNameLine), kTextSize, nameTop, nameBottom, alpha, x, y,
                  p.profile != 0 ? GameWord(bikes::Profile(p).name) : 0u, u32(' '), kNameTop, kNameBottom, alpha,
                  func_80061894(choice + 8));
    func_80065274(TextList());
}

void ReadyLine(s32 x, s32 y, s32 alpha) {
    BeginText();
    // Text 7 is the ready line; the bikes' names follow from 8, which is why NameLine adds 8 to
    // the choice.
    func_80066574(TextList(), GameWord(kReadyLine), kTextSize, kReadyColour, alpha, x, y, func_80061894(7));
    func_80065274(TextList());
}

void PanelTexts(s32 slot) {
    const BikeSelectPlayer& p = Slot(slot);
    const f32 t = D_800E1F78;
    const f32* q = p.place;
    const s32 platform = std::min(s32(f32(255 - p.informationFade) * t), 255);
    if (p.informationFade < 255 && platform > 12) func_800B766C(platform, D_800E0088 - s32(q[4] - 20.0f), slot);
    const s32 x = s32(q[4]) + 140, y = s32(q[5]) + 108;
    // Texts wait for the last third of the transition: 3t - 2 is negative below t = 0.667 and
    // reaches 1 at the end.
    const f32 ready = (3.0f * t - 2.0f) * f32(p.readyFade);
    if (ready > 12.0f) ReadyLine(x, y, std::min(s32(ready), 255));
    // The name vanishes as place[3] nears 1.5, just where kPlateOverlay shows its larger line with
    // the opposite factor, so one gives way to the other. It is also gone once nameFade reaches
    // 128.
    const f32 n = std::min(1.0f, std::abs(q[3] - 1.5f) * 2.0f / 3.0f) * f32(255 - 2 * p.nameFade) *
                  std::max(0.0f, 3.0f * t - 2.0f) * std::max(0.0f, 1.5f * q[7] - 0.35f);
    if (n > 12.0f) {
        NameLine(p, D_800E4AA0[slot & 3], x - 68, y - 44, kWhite, kWhite, std::min(s32(n), 255));
        bikes::Plate(s32(q[4]), s32(q[5]), p.plateChoice,
                     p.plateAlpha * p.informationFade * std::min(s32(n), 255) / 65025);
    }
}

}  // namespace

extern "C" {

void func_800B7308(s32 slot, s32 snap) {
    const f32* table = Table(D_800E4630);
    if (table == nullptr) return;
    s32 row = 0;
    for (s32 s = 0; s < kSlots; ++s) {
        BikeSelectPlayer& p = Slot(s);
        if (!Joined(s) || p.leaving) continue;
        // Rows are dealt out in slot order to those staying: with slots 0 and 2 joined, they take
        // rows 0 and 1 of the two-player layout.
        const f32* r = table + 10 * row++;
        std::copy(r, r + 10, p.target);
        if (Setup().minHumans >= 2) {
            p.target[3] = 0.0f;
            // A lone player in a setup that needs two or more gets a size half way between the
            // row's two sizes.
            if (D_800E4630 == 1) p.target[7] = (r[7] + r[8]) / 2.0f;
        }
        // Comes after the adjustments above so that the information view's smaller set of values
        // wins over them.
        if (p.information) {
            p.target[9] = -12.0f;
            p.target[6] = -180.0f;
            p.target[7] = p.target[8];
        }
        if (snap != 0) std::copy(p.target, p.target + 10, p.place);
    }
    if (snap == 0 && slot >= 0) {
        f32* p = Slot(slot).place;
        // A panel that has just joined grows from almost nothing at the origin towards its target,
        // whereas a snap puts it there at once.
        std::fill(p, p + 10, 0.0f);
        p[7] = p[8] = 0.01f;
    }
}

void func_800B7564(s32 slot, s32 snap) {
    BikeSelectPlayer& p = Slot(slot);
    // On the route, entries are taken in joining order, with the count as the next index;
    // elsewhere the entry is the slot itself.
    const s32 entry = Route() ? std::clamp(D_800E4630, 0, 7) : slot & 3;
    p.profile = Setup().players[entry];
    p.ready = p.leaving = p.information = 0;
    p.lastAction = 0;
    p.nameFade = p.readyFade = p.informationFade = 0;
    p.plateChoice = p.plateAlpha = 0;
    D_800E4630 += 1;
    if (D_800E4630 >= 2) D_800E462C = 1;
    func_800DAD08();
    func_800B7308(slot, snap);
}

s32 func_800BA608(u32, u32 page, s32 message, s32 x, s32 index) {
    // The meaning of x depends on the message: an input flag for kUpdate, a choice for
    // kUnavailable, and a game address to fill or change for the ring, view and backdrop messages.
    switch (message) {
    case kOpen: Open(page); return 0;
    case kClose: Close(); return 0;
    case kUpdate: Update(page, x); return 0;
    case kInput: return Input(index);
    case kSelect: return SelectSlot(index);
    case kBack: BackSlot(index); return 0;
    case kRingParameters: {
        RingParameters& r = *GamePtr<RingParameters>(u32(x));
        r.segments = 50;
        r.slices = 5;
        r.pairedSlices = 1;
        r.outerScale = r.innerScale = 0.95f;
        r.innerRadius = 64.0f;
        return 0;
    }
    case kRingStep: {
        CarouselRing& r = *GamePtr<CarouselRing>(u32(x));
        r.rotation += D_800E008C;
        // Cleared after use, or the ring would go on turning after the button is released.
        D_800E008C = 0.0f;
        frontend::DefaultMotion(index & 3);
        return 1;
    }
    case kPlateOverlay: {
        const BikeSelectPlayer& p = Slot(0);
        if (!Joined(0)) return 0;
        const f32 t = D_800E1F78;
        const f32 a = f32(255 - 2 * p.nameFade) * std::max(0.0f, 3.0f * t - 2.0f) *
                      std::max(0.0f, 1.0f - std::abs(p.place[3] - 1.5f) * 2.0f / 3.0f);
        if (a <= 12.0f) return 0;
        const s32 alpha = std::min(s32(a), 255);
        NameLine(p, D_800E4AA0[0], 288, 30, kNameTop, kNameBottom, alpha);
        // Three factors of up to 255 divided by 65025 bring the product back to 0 to 255, so the
        // plate shows only as far as both its own fade and the information view allow.
        bikes::Plate(178, -61, p.plateChoice, p.plateAlpha * p.informationFade * alpha / 65025);
        return 0;
    }
    case kPanel: Panel(index); return 0;
    case kPanelAgain: PanelAgain(index); return 0;
    case kPanelTexts: PanelTexts(index); return 0;
    case kIcons: bikes::Icons(index); return 0;
    case kSegments: bikes::Segments(index); return 0;
    case kView: bikes::View(page, index, u32(x)); return 0;
    case kBackdrop: *GamePtr<s32>(u32(x)) = 0; return 0;
    case kAttract: return D_800E462C == 0 ? 1 : -1;
    case kPerPlayer: return index < 0 ? 1 : Joined(index) ? 1 : 0;
    case kUnavailable: return Unavailable(x) ? 1 : 0;
    default: return 0;
    }
}

}  // extern "C"
