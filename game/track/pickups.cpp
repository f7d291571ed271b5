// Weapon pods: each offers the codes of its pickup list in turn inside a
// spinning shell; one manager runs their states and hands a code to the racer
// that drives through a pod. Pods sit in 32 cells along the lap so that a
// racer is offered only the pods near its lap position.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/menu/menu_hooks.h"
#include "port/romdata/tables.h"
#include "port/testmode/testmode.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// Pods and the manager keep their object as raw bytes that are cast to GameObject, so the sizes
// must agree.
static_assert(sizeof(GameObject) == sizeof(PickupPod::object));
static_assert(sizeof(GameObject) == sizeof(PickupManager::object));

constexpr s32 kRowSize = 40;
constexpr u32 kPodSize = sizeof(PickupPod), kManagerSize = sizeof(PickupManager);
constexpr s32 kCells = 32;
constexpr s32 kCodes = 31;
// Markers inside a code list: -2 ends it, -1 goes back to its first entry, and -3 is followed by
// the number of the list to go on with. Entry relies on -3 being the lowest.
constexpr s16 kEndForGood = -2, kAgain = -1, kJump = -3;
constexpr s32 kShellSlot = 30, kOverlaySlot = 31, kFlashSlot = 32;
constexpr u32 kShellResource = 0x10028, kOverlayResource = 0x10029, kFlashResource = 0x1002A;
constexpr s32 kInvisibility = 28;
constexpr s32 kPodSound = 8;
constexpr s32 kRefusalTicks = 60;
constexpr s32 kMostJumps = 9;
constexpr u32 kListCount = sizeof D_8014D138 / sizeof D_8014D138[0];
constexpr u32 kResourceSlots = sizeof D_801747D0 / sizeof D_801747D0[0];

// The order matters: Step treats the range from kChanging to kVanishing as the states that show. A
// pod goes changing, appearing, active, taken and round again; timed arena pods go from active
// through vanishing to waiting.
enum PodState : s16 { kWaiting, kChanging, kAppearing, kActive, kTaken, kVanishing, kUsedUp };

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

PickupPod& Pod(u32 w) { return *GamePtr<PickupPod>(w); }
GameObject& Object(PickupPod& p) { return *reinterpret_cast<GameObject*>(p.object); }
PickupManager* Manager() { return D_801605BC != 0 ? GamePtr<PickupManager>(D_801605BC) : nullptr; }
RacerState& Racer(u32 w) { return *GamePtr<RacerState>(w); }

bool Arena() { return D_8017C958 != 0; }

// Said once a race each.
struct Once {
    // Starts at a value no ordinary race count has, so the first race also gets its message.
    u32 race = ~0u;
    bool First() {
        const u32 now = zp2_race_starts(nullptr);
        if (now == race) return false;
        race = now;
        return true;
    }
};
Once sSaidFull, sSaidSlot;

// Whether two bytes at a host address lie in the data the ROM fills.
bool InGameData(u32 word) {
    constexpr u32 kRomFilled = 5;  // the first rows of the segment table
    for (u32 i = 0; i < zp2_data_seg_count && i < kRomFilled; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        // Both bytes of the entry must fit in the segment; the 64-bit sum cannot wrap near the top
        // of the address range.
        if (u64(word) >= s.hostStart && u64(word) + 2 <= s.hostStart + (s.n64End - s.n64Start)) return true;
    }
    return false;
}

// List n of the list table; 0 for a number past the table or a list outside
// the game's data (read as an end).
u32 ListOf(s32 n) {
    if (n < 0 || u32(n) >= kListCount) return 0;
    const u32 list = D_8014D138[n];
    return InGameData(list) ? list : 0;
}

// An entry of a list as the pods use it: codes, -1, -3 and its number; any
// other value, or no list, is the end.
s16 Entry(u32 list, s32 i) {
    if (list == 0) return kEndForGood;
    const s16 v = GamePtr<s16>(list)[i];
    // Accepts -3 to 30. A 31 or a -4 reads as the end, so later code can index tables with any
    // entry that is not negative.
    return v >= kJump && v < kCodes ? v : kEndForGood;
}
// Without a list the answer is -1, which ListOf turns into no list.
s16 JumpNumber(u32 list, s32 i) { return list != 0 ? GamePtr<s16>(list)[i] : -1; }

// The icon of a code: its palette and image from the resource slot the icon
// table names.
void Icon(PickupPod& p, s16 code) {
    if (code < 0 || code >= kCodes) return;  // no icon until the first code
    // The table holds two values per code, the slot being the first.
    const s16 slot = D_8014D5B8[2 * code];
    if (slot < 0 || u32(slot) >= kResourceSlots) {
        if (sSaidSlot.First()) zp2_log("[zp2] pickups: icon slot %d of code %d outside the table skipped\n", slot, code);
        return;
    }
    p.palette = D_801747D0[slot];
    // The palette is 16 colours of two bytes, so the image starts 32 bytes after it.
    p.image = p.palette + 32;
}

// Pods join at the tail, so a pod's place in the chain equals its slot number. func_800EC8A4 walks
// both together and depends on this. The count must have been checked before, as func_800ED140
// does.
void Register(u32 pod) {
    PickupManager* m = Manager();
    PickupPod& p = Pod(pod);
    if (m == nullptr) return;
    p.next = 0;
    if (m->first == 0) {
        m->first = pod;
    } else {
        u32 at = m->first;
        while (Pod(at).next != 0) at = Pod(at).next;
        Pod(at).next = pod;
    }
    p.slot = s16(m->count);
    m->touched[m->count] = 0;
    m->racers[m->count] = 0;
    m->count += 1;
}

void JoinCell(u32 pod) {
    PickupPod& p = Pod(pod);
    // A cell spans 2048 units of progress, and 32 of them make 65536. Progress 5000 falls in cell
    // 2, and so does 70000, since 34 wraps to 2.
    const s32 c = (p.progress >> 11) & (kCells - 1);
    p.nextInCell = D_801605D8[c];
    D_801605D8[c] = pod;
}

// Moves a pod to the next entry of its list.
void Advance(u32 pod) {
    PickupPod& p = Pod(pod);
    // A new pod's entry is set to 255, and the byte wraps to 0 here, so unless zp2_pickup_mix
    // changed it the first Advance shows entry 0 rather than 1.
    p.entry = u8(p.entry + 1);
    const s16 e = Entry(p.list, p.entry);
    // With a list 5, 7, -3, 4 the step after code 7 finds -3 at entry 2, takes 4 from entry 3 and
    // opens list 4 at its start.
    if (e == kJump) {
        p.list = ListOf(JumpNumber(p.list, p.entry + 1));
        p.entry = 0;
    } else if (e == kAgain) {
        p.entry = 0;
    }
    const s16 code = Entry(p.list, p.entry);
    // Only codes are handed out: the end, or a list that opens with -1 or -3
    // again, uses the pod up.
    if (code < 0) {
        p.state = kUsedUp;
        // Leaves the cell so that racers are no longer offered the pod, but stays in the manager's
        // chain, where removal would shift the slots of the pods behind it.
        func_800ED1C0(pod);
        return;
    }
    // The last code before the end turns the shell cyan.
    if (Entry(p.list, p.entry + 1) == kEndForGood) {
        p.colour[0] = 0;
        p.colour[1] = p.colour[2] = 255;
    }
    Icon(p, code);
}

// The world position of a pod: through its block's frame when it sits on one.
void World(const PickupPod& p, f32 out[3]) {
    const GameObject& o = *reinterpret_cast<const GameObject*>(p.object);
    // Without a block the stored position is already in world space.
    if (p.block == 0) {
        std::copy(o.pos, o.pos + 3, out);
        return;
    }
    static f32 sIn[3], sOut[3];  // in game memory, for the maths call
    std::copy(o.pos, o.pos + 3, sIn);
    func_800576FC(GameWord(GamePtr<TrackBlockData>(p.block)->localToWorld), GameWord(sIn), GameWord(sOut));
    std::copy(sOut, sOut + 3, out);
}

f32 Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Cross(const f32* a, const f32* b, f32* out) {
    const f32 c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::copy(c, c + 3, out);
}
void Normalise(f32* v) {
    const f32 l = std::sqrt(Dot(v, v));
    // A zero vector is left as it is instead of being divided by zero.
    if (l > 0.0f)
        for (int c = 0; c < 3; ++c) v[c] /= l;
}

// The racer's list of the four nearest pods ahead.
void NoteAhead(RacerState& r, u32 pod, f32 distance) {
    if (r.podCount < 4) {
        r.podDistance[r.podCount] = distance;
        r.podAddress[r.podCount] = pod;
        r.podCount += 1;
        return;
    }
    s32 far = 0;
    for (s32 i = 1; i < 4; ++i)
        if (r.podDistance[i] > r.podDistance[far]) far = i;
    // Once four are held, the farthest gives way to a nearer pod: with 100, 400, 250 and 300
    // noted, one at 200 replaces the 400.
    if (r.podDistance[far] > distance) {
        r.podDistance[far] = distance;
        r.podAddress[far] = pod;
    }
}

// Whether a racer of the mask takes the pod of the slot; finishes the slot.
void Collect(PickupManager& m, s32 slot, u32 pod, s32 ticks) {
    PickupPod& p = Pod(pod);
    f32 w[3];
    World(p, w);
    const f32 radius = Arena() ? 300.0f : 200.0f;
    for (s32 n = 0; n < 8; ++n) {
        if (!(m.racers[slot] & (1u << n))) continue;
        RacerState& r = D_80170880[n];
        const f32 d[3] = {r.position[0] - w[0], r.position[1] - w[1], r.position[2] - w[2]};
        const f32 length = std::sqrt(Dot(d, d));
        // The vector runs from pod to racer, so a negative product with forward means that the pod
        // lies ahead.
        if (length < 4000.0f && Dot(d, r.forward) < 0.0f) NoteAhead(r, pod, length);
        // A cheap distance test that spares the sweep below for racers too far off.
        if (!(length < 1024.0f)) continue;
        static f32 sCentre[3], sStart[3], sMove[3];  // in game memory, for the test's words
        for (int c = 0; c < 3; ++c) {
            sCentre[c] = w[c];
            sMove[c] = f32(ticks) * r.velocity[c];
            // The position is the one after the move, so the sweep starts one move back. At
            // velocity 50 and 2 ticks it covers the last 100 units, and a fast racer cannot jump
            // over the pod between updates.
            sStart[c] = r.position[c] - sMove[c];
        }
        if (!func_800ED2CC(GameWord(sCentre), GameWord(sStart), GameWord(sMove), radius)) continue;
        const s16 code = Entry(p.list, p.entry);
        // A wrecked racer is not given the invisibility code; the pod then keeps its state and its
        // code.
        if (code >= 0 && !(code == kInvisibility && r.wreckCount != 0)) {
            func_801114B0(GameWord(&r), code);
            if (r.player < D_8017C950) func_8005E004(GameWord(&r), kPodSound);
            r.eventFlags |= 0x10;
            if (r.player >= 0 && r.player < 8) p.refusal[r.player] = kRefusalTicks;
            if (Arena() && p.timed) {
                p.state = kVanishing;
                p.flash = 255;
                // Whatever was left of the active time is added to the wait, so an early pickup
                // does not shift the cycle. Taken with 200 ticks left and a stayTime of 300, the
                // pod waits 500.
                p.timer += p.stayTime;
            } else {
                p.state = kTaken;
            }
        }
        // The first racer whose path meets the pod ends the search, so a pod goes to at most one
        // racer per update, the lowest number being tried first.
        break;
    }
    // The marks are cleared whatever the outcome; a racer has to be offered the pod again through
    // func_800ED21C.
    m.touched[slot] = 0;
    m.racers[slot] = 0;
}

void Step(u32 pod, s32 ticks) {
    PickupPod& p = Pod(pod);
    GameObject& o = Object(p);
    switch (p.state) {
    case kWaiting:
        // In the arena the wait is counted in ticks; in a race it depends on the lap counter
        // reaching fromLap.
        if (Arena()) {
            p.timer -= ticks;
            if (p.timer <= 0) {
                p.state = kChanging;
                p.countdown = 0;
                p.size = 0.0f;
                // Adding instead of assigning keeps the overshoot: a timer at -2 with a delay of
                // 600 starts at 598. By this code returnDelay is how long the pod stays out, and
                // stayTime is how long it is away.
                p.timer += p.returnDelay;
            }
        } else if (D_8017CA40 >= p.fromLap) {
            p.state = kChanging;
        }
        break;
    case kChanging:
        // The shell shows during this pause while the old icon is still set; Advance changes the
        // icon when the pause is over.
        if (p.countdown > 0) {
            p.countdown = s16(p.countdown - ticks);
        } else {
            p.state = kAppearing;
            p.flash = 255;
            Advance(pod);
        }
        break;
    case kAppearing:
        if (Arena() && p.timed) p.size = std::min(1.0f, p.size + f32(ticks) / 30.0f);
        // From 255 at 8 a tick the flash drops below zero after 32 ticks. A timed arena pod
        // reaches full size after 30, so it is complete before it can be taken.
        p.flash = s16(p.flash - 8 * ticks);
        if (p.flash < 0) {
            p.state = kActive;
            p.flash = 0;
            p.size = 1.0f;
        }
        break;
    case kActive:
        // Refusals run down only while the pod is active. The pauses for changing and appearing do
        // not shorten them, so a racer that took a code must wait 60 active ticks for the next.
        for (s16& r : p.refusal)
            if (r > 0) r = s16(std::max(0, r - ticks));
        if (Arena() && p.timed) {
            p.timer -= ticks;
            if (p.timer <= 0) {
                p.flash = 255;
                p.state = kVanishing;
                p.timer += p.stayTime;
            }
        }
        break;
    // Collect runs after the pods have been stepped, so this state is seen on the following update
    // and lasts just for that one.
    case kTaken:
        p.flash = 255;
        p.countdown = 10;
        p.state = kChanging;
        break;
    case kVanishing:
        p.size -= f32(ticks) / 30.0f;
        if (p.size <= 0.0f) {
            p.size = 0.0f;
            p.state = kWaiting;
        }
        break;
    default:
        break;
    }
    // The mask is cleared on each update, and waiting or used-up pods stop there; the call below
    // is made just for the states that show.
    o.viewMask = 0;
    if (p.state >= kChanging && p.state <= kVanishing) func_80097954(pod);
}


// The pod's draw. F3DEX2 and RDP commands:
constexpr u32 kCall = 0xDE000000, kEnd = 0xDF000000, kMatrix = 0xDA380003, kPipeSync = 0xE7000000;
constexpr u32 kSetImage4 = 0xFD100000, kSetImageI4 = 0xFD900000, kLoadSync = 0xE6000000, kLoadBlock = 0xF3000000;
constexpr u32 kTileSize = 0xF2000000, kPrimColour = 0xFA000000, kTexture = 0xD7000002, kTextureOn = 0x80008000;
// F3DEX2 triangle commands carry vertex numbers doubled: 00 02 04 and 00 04 06 are vertices 0, 1,
// 2 and 0, 2, 3. The front pair uses vertices 4 to 7 in the same way.
constexpr u32 kTri2 = 0x06000204, kTri2b = 0x00000406, kTri2Front = 0x06080A0C, kTri2Frontb = 0x00080C0E;
// The fullest path through func_800EB768 puts 38 commands into the sub-list. Raise this number
// along with any commands added there.
constexpr s32 kVertexBytes = 16, kVertices = 12, kSubCommands = 40;

// The alpha byte of a pod's vertex is the combiner's business: left as it is.
using PodVertex = F3DVertex;
static_assert(sizeof(PodVertex) == kVertexBytes);

// Positions are rounded to whole units for the vertex format; texture coordinates come from a
// fixed table, one pair for each of the twelve vertices.
void Put(PodVertex& v, const f32* p, s32 i, u8 r, u8 g, u8 b) {
    for (int c = 0; c < 3; ++c) v.pos[c] = s16(Zp2FloatToS32(p[c]));
    v.flag = 0;
    v.tex[0] = D_8014CF28[2 * i];
    v.tex[1] = D_8014CF28[2 * i + 1];
    v.colour[0] = r;
    v.colour[1] = g;
    v.colour[2] = b;
}

// A 64 x 64 4-bit intensity image as a block into tile `tile` (0 or 1).
void IntensityTile(SubList& l, u32 image, u32 tile) {
    // The image is 2048 bytes and is loaded as 1024 16-bit texels, the last being 0x3FF. Tile 1
    // goes to word 0x100 of texture memory, right behind tile 0, so the two together fill its 4
    // KB.
    l.Put(kSetImageI4, image);
    l.Put(tile ? 0xF5900100 : 0xF5900000, 0x07018060);
    l.Put(kLoadSync, 0);
    l.Put(kLoadBlock, 0x073FF200);
    l.Put(kPipeSync, 0);
    l.Put(tile ? 0xF5800900 : 0xF5800800, tile ? 0x01018060 : 0x00018060);
    l.Put(kTileSize, tile ? 0x010FC0FC : 0x000FC0FC);
}

// Keeps the low byte, so values must already lie between 0 and 255: 300 would come out as 44.
u32 Alpha(f32 v) { return u32(Zp2FloatToS32(v)) & 0xFF; }

}  // namespace

extern "C" {

// Has to run before any pod's first update: Register needs the manager, and clearing the cells
// here would drop pods that had already joined.
void func_800EC7E8() {
    const u32 w = func_800978BC(s32(kManagerSize));
    if (w == 0) return;
    D_801747D0[kShellSlot] = func_800ABD7C(kShellResource);
    D_801747D0[kFlashSlot] = func_800ABD7C(kFlashResource);
    D_801747D0[kOverlaySlot] = func_800ABD7C(kOverlayResource);
    PickupManager& m = *GamePtr<PickupManager>(w);
    GameObject& o = *reinterpret_cast<GameObject*>(m.object);
    o.update = CodeWord(&func_800EC8A4);
    o.draw = 0;
    o.flags = OBJ_HIDDEN;
    std::memset(reinterpret_cast<u8*>(&m) + sizeof m.object, 0, sizeof m - sizeof m.object);
    D_801605BC = w;
    std::fill(D_801605D8, D_801605D8 + kCells, 0u);
}

s32 func_800EB0E8(u32 rowWord, s32, s32 mode) {
    u8* row = GamePtr<u8>(rowWord);
    if (!(row[1] & D_80091FD0)) return kRowSize;
    // In this mode a race without the option gets no pods, and neither do setup modes 1 and 2.
    if (mode == -1) {
        if (!Arena() && D_80182EA8.optionWord == 0) return kRowSize;
        if (D_80182EA8.setup.mode == 1 || D_80182EA8.setup.mode == 2) return kRowSize;
    }
    const u32 w = func_800978BC(s32(kPodSize));
    if (w == 0) return kRowSize;
    s32* position = reinterpret_cast<s32*>(row + 8);
    s16* angle = reinterpret_cast<s16*>(row + 2);
    if (D_80091FCC != 0) {
        // Mirroring is written into the row, so the same row must not be read twice without being
        // loaded afresh.
        position[0] = -position[0];
        *angle = s16(-*angle);
    }
    PickupPod& p = Pod(w);
    GameObject& o = Object(p);
    std::memset(reinterpret_cast<u8*>(&p) + sizeof p.object, 0, sizeof p - sizeof p.object);
    o.flags = OBJ_DEFERRED | OBJ_USE_VIEW_MASK;
    o.update = CodeWord(&func_800EB410);
    o.draw = CodeWord(&func_800EB768);
    for (int c = 0; c < 3; ++c) o.pos[c] = f32(position[c]);

    // The flag puts one fixed list in place of the row's own; otherwise the row gives a list
    // number, which ListOf checks.
    const u32 given = (D_80092B88 & 0x40) ? GameWord(D_8014D634) : ListOf(row[27]);
    p.entry = 255;
    p.list = GameWord(zp2_pickup_mix(GamePtr<int16_t>(given), &p.entry));

    const s16 lap = *reinterpret_cast<s16*>(row + 28);
    if (lap != 0) {
        // A row value of 2 holds the pod back until the lap counter is 3; 0 brings it out at once.
        // In the arena the state set here is replaced below.
        p.fromLap = s16(lap + 1);
        p.state = kWaiting;
    } else {
        p.state = kChanging;
    }
    // Keeps the pod in kChanging for one update before its first code is chosen.
    p.countdown = 1;
    if (Arena()) {
        const s16 first = *reinterpret_cast<s16*>(row + 30);
        p.returnDelay = *reinterpret_cast<s16*>(row + 32);
        p.stayTime = s16(*reinterpret_cast<u16*>(row + 34));
        p.timed = s16(*reinterpret_cast<u16*>(row + 36));
        p.size = 0.0f;
        // A first delay makes the pod start out of sight for that many ticks; without one it
        // appears at once and its timer already counts the time it stays out.
        if (first != 0) {
            p.state = kWaiting;
            p.timer = first;
        } else {
            p.state = kChanging;
            p.timer = p.returnDelay;
        }
    } else {
        p.size = 1.0f;
    }

    // The models of every code the pod can offer, through at most nine lists.
    u32 list = p.list;
    // Follows the lists as Advance would, but ends at the first marker that is not a jump. The
    // tenth jump also breaks off, so lists that lead to each other cannot keep the loop going.
    for (s32 i = 0, lists = 0; list != 0;) {
        const s16 e = Entry(list, i);
        if (func_800EAFE8(u32(s32(e))) != 0) {
            if (e != kJump || ++lists > kMostJumps) break;
            list = ListOf(JumpNumber(list, i + 1));
            i = 0;
            continue;
        }
        ++i;
    }

    D_801605B8 = D_801605D0 = D_801605D4 = 0;
    p.flash = 0;
    // Sets an icon before the first Advance, as the pod can already be drawn while it is changing.
    Icon(p, Entry(p.list, 0));
    return kRowSize;
}

void func_800EB410(u32 pod, u32) {
    PickupPod& p = Pod(pod);
    GameObject& o = Object(p);
    // The placing below is done once; afterwards the manager's Step runs the pod.
    o.flags |= OBJ_NO_UPDATE;
    static PositionTracker sTracker;  // in game memory, for the route's words
    static f32 sPoint[3], sDown[3];
    std::copy(o.pos, o.pos + 3, sPoint);
    func_8004EF78(GameWord(sPoint), GameWord(&sTracker), 1);
    func_800F1604(GameWord(&sTracker), GameWord(sPoint), GameWord(sDown));
    const s32 side = sTracker.side & 1;
    f32 up[3];
    Cross(sTracker.forward[side], sTracker.sideAxis[side], up);
    Normalise(up);
    p.progress = s32(sTracker.lapProgress);

    static f32 sStart[3];
    // There is no lap position to use in the arena, so the probe drops 300 straight down from the
    // placed point, and all pods share cell 0.
    if (Arena()) {
        std::copy(o.pos, o.pos + 3, sStart);
        o.pos[1] -= 300.0f;
        p.progress = 0;
    } else {
        f32 q[3];
        // The route point next to the pod, moved along the track by its fraction and then 200
        // below it. The probe starts 400 above that, so it crosses the surface from 200 over the
        // route point to 200 under it.
        for (int c = 0; c < 3; ++c)
            q[c] = sTracker.point[side][c] + sTracker.fraction[side] * sTracker.forward[side][c] - 200.0f * up[c];
        const f32 d[3] = {q[0] - o.pos[0], q[1] - o.pos[1], q[2] - o.pos[2]};
        // A pod more than 1024 from this point is given up before it joins a cell or the manager.
        if (std::sqrt(Dot(d, d)) > 1024.0f) {
            p.state = kUsedUp;
            return;
        }
        for (int c = 0; c < 3; ++c) {
            o.pos[c] = q[c];
            sStart[c] = q[c] + 400.0f * up[c];
        }
    }
    static CollisionHit sHit;
    static f32 sEnd[3];
    std::copy(o.pos, o.pos + 3, sEnd);
    func_800FDA98(GameWord(sStart), GameWord(sEnd), 1, GameWord(&sHit));
    // The probe hands its end point back through sEnd. When a block was hit, the position is from
    // here on in that block's frame, which World converts for the tests and the drawing.
    std::copy(sEnd, sEnd + 3, o.pos);
    p.block = sHit.block;
    if (p.block != 0) {
        p.colour[0] = 0;
        p.colour[1] = 255;
    } else {
        p.progress = 0;
        p.colour[0] = 255;
        p.colour[1] = 0;
    }
    p.colour[2] = 0;
    // Lifts the pod 120 off the surface along the track's up direction.
    for (int c = 0; c < 3; ++c) o.pos[c] += 120.0f * up[c];
    D_801605C8 = 0;
    func_800ED140(pod);
}

void func_800ED140(u32 pod) {
    PickupManager* m = Manager();
    PickupPod& p = Pod(pod);
    // The manager keeps 48 slots; the console wrote a 49th past them.
    if (m != nullptr && m->count >= kPickupSlots) {
        if (sSaidFull.First()) zp2_log("[zp2] pickups: more than 48 pods; the rest left out\n");
        p.state = kUsedUp;
        return;
    }
    JoinCell(pod);
    Register(pod);
}

void func_800ED1C0(u32 pod) {
    PickupPod& p = Pod(pod);
    const s32 c = (p.progress >> 11) & (kCells - 1);
    // Follows the links themselves, so the first pod of a cell needs no special case. Progress
    // must not change after JoinCell, or the pod would be sought in the wrong cell; a pod that is
    // not found changes nothing.
    u32* link = &D_801605D8[c];
    for (s32 guard = 0; *link != 0 && guard <= kPickupSlots; ++guard) {
        if (*link == pod) {
            *link = p.nextInCell;
            p.nextInCell = 0;
            return;
        }
        link = &Pod(*link).nextInCell;
    }
}

// Only marks the pod and the racer's bit; the manager's update decides later who takes it. The
// racer must still be racing, have no refusal running and have a weapon holder in state 0 or 6.
void func_800ED21C(u32 pod, u32 racer) {
    PickupManager* m = Manager();
    PickupPod& p = Pod(pod);
    const RacerState& r = Racer(racer);
    if (m == nullptr || p.state != kActive || p.slot < 0 || p.slot >= kPickupSlots) return;
    if (r.state != 0 && r.state != 1) return;
    if (r.finished != 0 || r.player < 0 || r.player >= 8 || p.refusal[r.player] != 0) return;
    if (r.holder == 0) return;
    const s32 holder = GamePtr<WeaponHolder>(r.holder)->state;
    if (holder != 0 && holder != 6) return;
    m->touched[p.slot] = 1;
    m->racers[p.slot] |= 1u << r.player;
    m->touches += 1;
}

s32 func_800ED2CC(u32 centre, u32 start, u32 move, f32 radius) {
    const f32 *m = GamePtr<f32>(centre), *s = GamePtr<f32>(start), *d = GamePtr<f32>(move);
    const f32 sm[3] = {s[0] - m[0], s[1] - m[1], s[2] - m[2]};
    // Solves for the moment the moving point enters the sphere. Starting 300 short of the centre
    // with a move of 200 towards it and radius 200 gives a = 40000, b = -120000, c = 50000 and t =
    // 0.5, a hit.
    const f32 a = Dot(d, d), b = 2.0f * Dot(d, sm), c = Dot(sm, sm) - radius * radius;
    const f32 delta = b * b - 4.0f * a * c;
    // A racer at rest has a and b of 0, so delta is 0 and the division below is not reached.
    if (!(delta > 0.01f)) return 0;
    const f32 t = (-b - std::sqrt(delta)) / (2.0f * a);
    // Only the entry point counts: a start inside the sphere gives a negative t and no hit.
    return t >= 0.0f && t <= 1.0f ? 1 : 0;
}

void func_800EC8A4(u32 manager) {
    PickupManager& m = *GamePtr<PickupManager>(manager);
    const s32 ticks = D_8017CC58;
    // All pods are stepped before any is collected, so a pod that stopped being active in this
    // update still reaches Collect if it was marked earlier.
    for (u32 pod = m.first; pod != 0; pod = Pod(pod).next) Step(pod, ticks);
    D_801605B8 += 200 * ticks;
    D_801605D0 = (D_801605D0 + 2 * ticks) & 0x3FFF;
    D_801605C8 = (D_801605C8 + 256 * ticks) & 0xFFFF;
    D_801605D4 = (D_801605D4 + 4 * ticks) & 0x3FFF;
    if (m.touches == 0) return;
    u32 pod = m.first;
    // Slot and chain advance together, which holds because Register numbers pods in chain order.
    for (s32 slot = 0; slot < std::min(m.count, kPickupSlots) && pod != 0; ++slot, pod = Pod(pod).next)
        if (m.touched[slot]) Collect(m, slot, pod, ticks);
    m.touches = 0;
}

void func_800EB768(u32 viewWord, u32 pod, s32) {
    PickupPod& p = Pod(pod);
    GameObject& o = Object(p);
    const ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    // These states still need a valid display list, so they get one holding just the end command.
    if (p.state == kWaiting || p.state == kUsedUp) {
        const u32 at = EmitData(8);
        if (at == 0) {
            o.displayList = SubListEnd();
            return;
        }
        GameStore32(at, kEnd);
        GameStore32(at + 4, 0);
        o.displayList = at;
        return;
    }
    // One block holds 192 bytes of vertices followed by 320 bytes of commands. The icon goes
    // straight into the main list, the shell into this sub-list.
    const u32 data = EmitData(u32(kVertices * kVertexBytes + 8 * kSubCommands));
    if (data == 0) {
        o.displayList = SubListEnd();
        return;
    }
    PodVertex* vtx = GamePtr<PodVertex>(data);
    const u32 sub = data + u32(kVertices * kVertexBytes);
    o.displayList = sub;
    SubList l(sub, kSubCommands);

    f32 w[3];
    World(p, w);
    const f32 d[3] = {w[0] - v.pos[0], w[1] - v.pos[1], w[2] - v.pos[2]};
    const u32 m = EmitMatrixSlots(1);
    if (m != 0) {
        // Moves the origin to the pod, measured from the eye, so the vertices below are small
        // offsets that fit 16 bits.
        func_80056B80(m, d[0], d[1], d[2]);
        EmitCommand(kMatrix, m);
        l.Put(kMatrix, m);
    }

    f32 unit[3] = {d[0], d[1], d[2]};
    Normalise(unit);
    f32 right[3], up[3];
    // Builds right and up square to the line of sight, so the icon faces the viewer from any side.
    Cross(v.up, d, right);
    Normalise(right);
    Cross(d, right, up);
    Normalise(up);
    const f32 back[3] = {d[0] - 40.0f * unit[0], d[1] - 40.0f * unit[1], d[2] - 40.0f * unit[2]};
    const f32 D = std::sqrt(Dot(back, back));
    // D is the distance to a point 40 in front of the pod. The icon's half size nears 90 far away
    // and is held at 45 close up; at D = 360 it is 81.
    const f32 h = std::max(45.0f, 90.0f * D / (D + 40.0f));
    // The front diamond lies 80 nearer than the back one, so D / (D + 80) makes both look the same
    // size: 0.75 at D = 240. Close up it stops at 0.5.
    const f32 a = std::max(0.5f, D / (D + 80.0f));

    // The icon, bobbing along the view line.
    const u16 bob = u16(D_801605C8);
    const f32 cosBob = f32(func_80079F28(bob));
    f32 off[3];
    // The factor turns 32768 into 40 units. The right corners add the offset and the left ones
    // subtract it, so the card swings about its upright axis.
    for (int c = 0; c < 3; ++c) off[c] = unit[c] * cosBob * 0.001220703125f;
    // Maps the cosine to 1 to 255; k and k2 shade opposite corners, one brightening while the
    // other darkens.
    const u8 k = u8(Zp2FloatToS32(cosBob * 0.003875732421875f + 128.0f));
    const u8 k2 = u8(255 - k);
    f32 corner[4][3];
    for (int c = 0; c < 3; ++c) {
        corner[0][c] = h * (right[c] + up[c]) + off[c];
        corner[1][c] = h * (right[c] - up[c]) + off[c];
        corner[2][c] = -h * (right[c] + up[c]) - off[c];
        corner[3][c] = h * (up[c] - right[c]) - off[c];
    }
    Put(vtx[0], corner[0], 0, 255, 255, 255);
    Put(vtx[1], corner[1], 1, k2, k2, k2);
    Put(vtx[2], corner[2], 2, 255, 255, 255);
    Put(vtx[3], corner[3], 3, k, k, k);

    // The shell: two diamonds turning about the view line.
    const u16 spin = u16(D_801605B8);
    f32 e[2][3];
    for (int i = 0; i < 2; ++i) {
        const u16 t = u16(spin + 0x4000 * i);
        const f32 sn = f32(func_8007B768(t)), cs = f32(func_80079F28(t));
        // Two axes a quarter turn apart, each 200 long; with their negatives they give the four
        // corners of a diamond.
        for (int c = 0; c < 3; ++c) e[i][c] = (right[c] * sn + up[c] * cs) * 0.006103515625f;
    }
    for (int i = 0; i < 4; ++i) {
        const f32 sign = i < 2 ? 1.0f : -1.0f;
        const f32* axis = e[i & 1];
        f32 b[3], f[3];
        for (int c = 0; c < 3; ++c) {
            b[c] = 40.0f * unit[c] + sign * axis[c];
            f[c] = -40.0f * unit[c] + sign * a * axis[c];
        }
        Put(vtx[4 + i], b, 4 + i, 255, 255, 255);
        Put(vtx[8 + i], f, 8 + i, 255, 255, 255);
    }

    EmitCommand(kCall, D_80093B08);
    EmitCommand(kCall, GameWord(D_8014CF58));
    if (p.state == kActive) EmitCommand(0xE200001C, 0xC8113078);
    // The 16 colours go to the upper half of texture memory and the image to the lower half, so
    // neither load overwrites the other.
    EmitCommand(kSetImage4, p.palette);
    EmitCommand(0xE8000000, 0);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF0000000, 0x0703C000);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kSetImage4, p.image);
    EmitCommand(0xF5100000, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(kLoadBlock, 0x073FF200);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5000800, 0);
    EmitCommand(kTileSize, 0x000FC0FC);
    EmitCommand(kPrimColour, 0xFFFFFF00u | Alpha(p.size * 255.0f));
    EmitCommand(kTexture, kTextureOn);
    EmitCommand(0x01004008, data);
    EmitCommand(kTri2, kTri2b);
    EmitCommand(kPipeSync, 0);

    const u32 rgb = u32(p.colour[0]) << 24 | u32(p.colour[1]) << 16 | u32(p.colour[2]) << 8;
    l.Put(kCall, D_80093B08);
    l.Put(kCall, GameWord(D_8014CF88));
    IntensityTile(l, D_801747D0[kShellSlot], 0);
    IntensityTile(l, D_801747D0[kOverlaySlot], 1);
    // Moves the origin of tile 1 to slide the overlay across the still shell. The counters wrap at
    // 0x4000, a whole number of 12-bit spans, so the wrap causes no jump.
    l.Put(kTileSize | (u32(D_801605D0) & 0xFFF) << 12 | (u32(D_801605D4) & 0xFFF), 0x0107C07C);
    l.Put(kTexture, kTextureOn);
    l.Put(kPipeSync, 0);
    l.Put(kPrimColour, rgb | Alpha(p.size * 64.0f));
    // Loads the last eight vertices as 0 to 7: the back diamond first, then the front one, which
    // is drawn after it and a little stronger.
    l.Put(0x01008010, data + 4 * kVertexBytes);
    l.Put(kTri2, kTri2b);
    l.Put(kPipeSync, 0);
    l.Put(kPrimColour, rgb | Alpha(p.size * 80.0f));
    l.Put(kTri2Front, kTri2Frontb);
    if (p.state != kActive) {
        l.Put(kPipeSync, 0);
        // Loads over tile 0, which is free because both shell faces are already drawn. The white
        // front face then fades with the flash and the pod's size.
        IntensityTile(l, D_801747D0[kFlashSlot], 0);
        l.Put(0xFCFFB3FF, 0xFFFDFE38);
        l.Put(kPrimColour, 0xFFFFFF00u | Alpha(f32(p.flash) * p.size));
        l.Put(kTri2Front, kTri2Frontb);
    }
    l.Put(kEnd, 0);
}

}  // extern "C"
