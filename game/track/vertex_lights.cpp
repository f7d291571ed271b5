// The static course's vertex colours, once a frame: the sections round each
// view's camera get their base colours, dimmed by the start light, plus the
// dynamic lights near that view. A section is recoloured once a frame, for
// the first view that reaches it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/log/log.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// One entry of the track's light data: a base colour for one vertex, and the group whose origin
// places that vertex in the world.
struct VertexLight {
    u8 colour[4];
    u16 group;
    u16 vertex;
};
// Entries are read straight from game memory as an array, so a change of size would shift each one
// after the first.
static_assert(sizeof(VertexLight) == 8);

// What stays the same through a walk and its branches. budget is a squared distance, and limits
// holds the sizes that indices are checked against.
struct Walk {
    f32 budget;
    TrackSection* sections;
    s32 count;
    const TrackLimits* limits;
    const VertexLight* entries;
    const TrackVertexGroup* groups;
    const f32* camera;
    const f32* direction;
};

bool sComplained = false;

void Complain() {
    if (sComplained) return;
    sComplained = true;
    zp2_log("[zp2] track lights: entries out of range skipped\n");
}

// The top five of sixteen bits, giving 0 to 31; 0x8800 gives 17. The cast to u16 keeps higher bits
// out of the shift.
u32 Zone(const TrackSection& s) { return u32(u16(s.flags)) >> 11; }

// The colour a vertex gets from the culled lights of the view.
void Light(const VertexLight& e, const TrackVertexGroup& g, u8* out, const s16* at) {
    const f32 l = D_80174728;
    s32 c[3];
    // The start light dims the base colour only; dynamic lights are added below at full strength.
    for (int i = 0; i < 3; ++i) c[i] = l < 1.0f ? Zp2FloatToS32(f32(e.colour[i]) * l) : e.colour[i];
    const f32 p[3] = {f32(s32(at[0]) + g.origin[0]), f32(s32(at[1]) + g.origin[1]), f32(s32(at[2]) + g.origin[2])};
    for (u32 w = D_80163698; w != 0;) {
        const DynamicLight& light = *GamePtr<DynamicLight>(w);
        // The link is read before the tests, so that a continue moves on to the next light.
        w = light.nextCulled;
        const f32 v[3] = {p[0] - light.pos[0], p[1] - light.pos[1], p[2] - light.pos[2]};
        const f32 d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const f32 r2 = light.reach2;
        if (!(d2 < r2)) continue;
        f32 f;
        if (light.kind == 0) {
            // Falls off with the squared distance: at half the reach the factor is 0.75.
            f = (r2 - d2) / r2;
        } else if (light.kind == 1 || light.kind == 2) {
            const f32 cs = (v[0] * light.dir[0] + v[1] * light.dir[1] + v[2] * light.dir[2]) / std::sqrt(d2);
            // Kind 1 blends the cosine from 1 at the light to its true value at the reach, which
            // widens the cone close by. With cs 0.6 at half the reach, k is 0.9.
            const f32 k = light.kind == 1 ? (cs - 1.0f) * d2 / r2 + 1.0f : cs;
            // The negated test also skips a NaN, which arises when the vertex lies exactly at the
            // light and d2 is 0.
            if (!(k > light.cone)) continue;
            // The second factor fades the beam from 1 on its axis to 0 at the edge of the cone.
            f = ((r2 - d2) / r2) * ((k - light.cone) / (1.0f - light.cone));
        } else {
            continue;
        }
        c[0] += Zp2FloatToS32(f32(light.red) * f);
        c[1] += Zp2FloatToS32(f32(light.green) * f);
        c[2] += Zp2FloatToS32(f32(light.blue) * f);
        if (c[0] > 254 && c[1] > 254 && c[2] > 254) break;
    }
    for (int i = 0; i < 3; ++i) out[i] = u8(std::clamp(c[i], 0, 255));
    out[3] = 0;
}

void Recolour(const Walk& w, const TrackSection& s) {
    const u32 groups = u32(w.limits->groupVertices.size());
    for (u32 i = 0; i < s.lightCount; ++i) {
        const u32 at = u32(s.firstLight) + i;
        // Entries and their indices are checked before use; a bad one is skipped and the rest of
        // the section still gets its colours.
        if (at >= w.limits->vertexLights) {
            Complain();
            continue;
        }
        const VertexLight& e = w.entries[at];
        if (e.group >= groups || e.vertex >= w.limits->renderVertices) {
            Complain();
            continue;
        }
        // A vertex takes 16 bytes, with its position first and its colour at byte 12. Vertex 10
        // starts at byte 160, so its colour is at 172.
        u8* vertex = GamePtr<u8>(D_80173C80 + 16u * e.vertex);
        u8* out = vertex + 12;
        if (D_80163698 != 0) {
            Light(e, w.groups[e.group], out, reinterpret_cast<const s16*>(vertex));
        } else if (D_80174728 >= 1.0f) {
            std::memcpy(out, e.colour, 4);
        } else {
            for (int c = 0; c < 3; ++c) out[c] = u8(Zp2FloatToS32(f32(e.colour[c]) * D_80174728));
            out[3] = 0;
        }
    }
}

// Declared ahead because Go starts both walks again at a branch.
void Forward(const Walk& w, s32 start);
void Backward(const Walk& w, s32 start);

// The next section of a walk, -1 at the end of the route.
s32 Next(const Walk& w, s32 s, bool forward) {
    const s32 e = forward ? s + 1 : s - 1;
    if (e < 0 || e >= w.count) return -1;
    // The link read is that of the neighbouring entry. 0x8000 there ends the route, other values
    // with the top bit set jump to the section in the low 15 bits (0x8005 leads to 5), and the
    // rest mean the neighbour itself.
    const u16 n = w.sections[e].link;
    if (n == 0x8000) return -1;
    const s32 to = (n & 0x8000) ? s32(n & 0x7FFF) : e;
    return to < w.count ? to : -1;
}

// Walks the route from start, recolouring as it goes, until the route ends, returns to start or
// leaves the budget. At a section whose link names another one, it first walks both ways from
// there.
void Go(const Walk& w, s32 start, bool forward) {
    // Only the forward walk marks its zone, and it does so before anything else. Each branch
    // therefore uses up a zone, which bounds the recursion.
    if (forward) D_80163658[Zone(w.sections[start]) & 63] = 1;
    // The zero offset lets the start section pass the facing test, wherever the camera is.
    f32 o[3] = {0.0f, 0.0f, 0.0f};
    s32 s = start;
    // The step limit ends a walk caught in a loop that does not include start.
    for (s32 step = 0; step < 0x10000; ++step) {
        if (step > 0 && s == start) return;
        TrackSection& section = w.sections[s];
        const u16 l = section.link;
        if (l != s) {
            if (l >= w.count) return;
            if (!D_80163658[Zone(w.sections[l]) & 63]) {
                // Forward has to come first: its mark keeps Backward and deeper walks from
                // branching into this zone again.
                Forward(w, l);
                Backward(w, l);
            }
        }
        // Sections up to 1000 behind the camera still count. One rejected here is not stamped, so
        // a later view can recolour it in the same frame.
        if (section.litFrame != u16(D_8017C110) &&
            o[0] * w.direction[0] + o[1] * w.direction[1] + o[2] * w.direction[2] > -1000.0f) {
            Recolour(w, section);
            section.litFrame = u16(D_8017C110);
        }
        const s32 n = Next(w, s, forward);
        if (n < 0) return;
        for (int c = 0; c < 3; ++c) o[c] = f32(w.sections[n].position[c]) - w.camera[c];
        if (!(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] < w.budget)) return;
        s = n;
    }
}

void Forward(const Walk& w, s32 start) { Go(w, start, true); }
void Backward(const Walk& w, s32 start) { Go(w, start, false); }

}  // namespace

extern "C" {

// Runs a single forward walk on the caller's arrays. It takes the zone marks and the culled light
// list as they stand, whereas func_800EFAB4 resets both for each view.
void func_800EED34(f32 budget, s32 start, u32 sections, u32 entries, u32 groups, u32 camera, u32 direction) {
    const s32 count = TrackSectionCount();
    const TrackLimits* limits =
        D_8017CCB8 != 0 ? TrackLimitsFor(GamePtr<TrackBlockHeader>(D_8017CCB8)->data) : nullptr;
    if (limits == nullptr || start < 0 || start >= count) return;
    const Walk w{budget, GamePtr<TrackSection>(sections), count, limits, GamePtr<VertexLight>(entries),
                 GamePtr<TrackVertexGroup>(groups), GamePtr<f32>(camera), GamePtr<f32>(direction)};
    Forward(w, start);
}

void func_800EF40C(f32 budget, s32 start, u32 sections, u32 entries, u32 groups, u32 camera, u32 direction) {
    const s32 count = TrackSectionCount();
    const TrackLimits* limits =
        D_8017CCB8 != 0 ? TrackLimitsFor(GamePtr<TrackBlockHeader>(D_8017CCB8)->data) : nullptr;
    if (limits == nullptr || start < 0 || start >= count) return;
    const Walk w{budget, GamePtr<TrackSection>(sections), count, limits, GamePtr<VertexLight>(entries),
                 GamePtr<TrackVertexGroup>(groups), GamePtr<f32>(camera), GamePtr<f32>(direction)};
    Backward(w, start);
}

// For each view it culls the lights, finds the view direction and walks both ways from the
// tracker's section.
void func_800EFAB4() {
    const u32 sections = TrackStaticSections();
    if (sections == 0) return;
    const u32 data = GamePtr<TrackBlockHeader>(D_8017CCB8)->data;
    const TrackLimits* limits = TrackLimitsFor(data);
    if (limits == nullptr) return;
    // Once a race: race initialisation starts the stamp at 1.
    if (D_8017C110 == 1) sComplained = false;
    const TrackBlockData& d = *GamePtr<TrackBlockData>(data);
    const s32 count = TrackSectionCount();
    const s32 views = std::clamp<s32>(D_80174C14, 0, 4);
    for (s32 v = 0; v < views; ++v) {
        const ViewRecord& view = D_80090EA0[v];
        // Marks and culled lights belong to one view and start afresh. The sections' frame stamps
        // do not, which is why the first view to reach a section decides its lights.
        std::memset(D_80163658, 0, sizeof D_80163658);
        D_80163698 = 0;
        const f32 far = f32(view.farDistance);
        // Squared, with 2 per cent added, which is about 1 per cent in distance: 6000 becomes
        // roughly 6060.
        const f32 budget = far * far * 1.02f;
        for (u32 l = D_8017C93C; l != 0; l = GamePtr<DynamicLight>(l)->next) {
            DynamicLight& light = *GamePtr<DynamicLight>(l);
            f32 d2 = 0.0f;
            for (int c = 0; c < 3; ++c) d2 += (light.pos[c] - view.pos[c]) * (light.pos[c] - view.pos[c]);
            if (d2 < light.reach2 + budget) {
                // The lights are chained through a field of their own that the next view reuses,
                // so this view's walks must finish before the list is rebuilt.
                light.nextCulled = D_80163698;
                D_80163698 = l;
            }
        }
        f32 dir[3] = {view.lookAt[0] - view.pos[0], view.lookAt[1] - view.pos[1], view.lookAt[2] - view.pos[2]};
        const f32 length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // Without a length the direction is zero, and then the facing test passes for each
        // section.
        for (f32& c : dir) c = length > 0.0f ? c / length : 0.0f;
        const PositionTracker& t = view.tracker;
        const s32 start = t.section[t.side & 1];
        // A view whose tracker is off the route has nowhere to start.
        if (start < 0 || start >= count) continue;
        const Walk w{budget, GamePtr<TrackSection>(sections), count, limits, GamePtr<VertexLight>(d.vertexLights),
                     GamePtr<TrackVertexGroup>(d.vertexGroups), view.pos, dir};
        Forward(w, start);
        Backward(w, start);
    }
    // Advanced after the last view, so that the stamps set in this frame no longer match in the
    // next.
    D_8017C110 += 1;
}

}  // extern "C"
