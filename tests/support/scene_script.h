// Scripted-scene resources as the game has them once loaded (host order):
// the 16-byte header, the channel headers, then each channel's segments,
// curves and keys, every offset counted from the script's first byte.
//
//   zp2test::SceneScriptSpec s;
//   s.frameCount = 10;
//   s.channels.push_back(zp2test::StillChannel(13, {1, 2, 3}, {0, 0, 1}));
//   s.channels.push_back(zp2test::MovingChannel(24, {0, 0, 0}, {9, 0, 0}, 10));
//   const uint32_t script = zp2test::PlaceSceneScript(s, zp2test::TestWord(0x100000));
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "game/core/address.h"

namespace zp2test {

struct SceneSegmentSpec {
    uint16_t firstFrame = 0;
    uint16_t flags = 1;  // visible
    uint16_t scale = 4096;
    uint16_t stateKind = 0;
    uint16_t trigger = 0;
    int16_t roll = 0;  // 1/64 degree
};

// Control points in whole scene units (the script holds them times 256).
struct SceneCurveSpec {
    std::array<std::array<float, 3>, 4> position{};
    std::array<std::array<float, 3>, 4> direction{};
};

struct SceneKeySpec {
    uint16_t segment = 0;
    uint16_t segmentPos = 0;
    uint16_t positionT = 0;
    uint16_t directionT = 0;
};

struct SceneChannelSpec {
    uint16_t element = 0;
    std::vector<SceneSegmentSpec> segments{SceneSegmentSpec{}};
    std::vector<SceneCurveSpec> curves{SceneCurveSpec{}};
    std::vector<SceneKeySpec> keys;  // empty: a static channel
    std::array<uint8_t, 4> params{};
    // A fixture's misplaced arrays and counts.
    std::optional<uint32_t> segmentsAt, curvesAt, keysAt;
    std::optional<uint16_t> keyCount;
};

struct SceneScriptSpec {
    uint32_t frameCount = 1;
    std::vector<SceneChannelSpec> channels;
    std::optional<uint32_t> channelCount;
};

// A channel standing at `at` and aiming along `aim` (P0 and P1 of curve 0).
inline SceneChannelSpec StillChannel(uint16_t element, std::array<float, 3> at, std::array<float, 3> aim) {
    SceneChannelSpec c;
    c.element = element;
    c.curves[0].position[0] = at;
    c.curves[0].position[1] = aim;
    return c;
}

// A straight line from a to b as a cubic curve (even thirds, so the point at
// parameter t is a + t (b - a)).
inline std::array<std::array<float, 3>, 4> Line(std::array<float, 3> a, std::array<float, 3> b) {
    std::array<std::array<float, 3>, 4> p{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) p[i][j] = a[j] + (b[j] - a[j]) * float(i) / 3.0f;
    return p;
}

// A channel moving evenly from a to b over `frames` frames, one segment, its
// direction curve along the line.
inline SceneChannelSpec MovingChannel(uint16_t element, std::array<float, 3> a, std::array<float, 3> b,
                                      uint32_t frames) {
    SceneChannelSpec c;
    c.element = element;
    c.segments.push_back(SceneSegmentSpec{});
    c.curves[0].position = Line(a, b);
    std::array<float, 3> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    c.curves[0].direction = Line(d, d);
    for (uint32_t f = 0; f < frames; ++f) {
        const uint16_t t = frames > 1 ? uint16_t(65535u * f / (frames - 1)) : 0;
        c.keys.push_back({0, t, t, t});
    }
    return c;
}

inline std::vector<uint8_t> BuildSceneScript(const SceneScriptSpec& s) {
    std::vector<uint8_t> out(16 + 20 * s.channels.size());
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto append = [&](const void* p, size_t n) {
        const size_t at = out.size();
        out.resize(at + n);
        if (n != 0) std::memcpy(&out[at], p, n);
        return uint32_t(at);
    };
    put32(8, s.channelCount.value_or(uint32_t(s.channels.size())));
    put32(12, s.frameCount);
    for (size_t i = 0; i < s.channels.size(); ++i) {
        const SceneChannelSpec& c = s.channels[i];
        std::vector<uint16_t> seg;
        for (const SceneSegmentSpec& g : c.segments)
            for (uint16_t v : {g.firstFrame, g.flags, g.scale, g.stateKind, g.trigger, uint16_t(g.roll)}) seg.push_back(v);
        std::vector<int32_t> curve;
        for (const SceneCurveSpec& k : c.curves) {
            for (const auto& p : k.position)
                for (float v : p) curve.push_back(int32_t(v * 256.0f));
            for (const auto& p : k.direction)
                for (float v : p) curve.push_back(int32_t(v * 256.0f));
        }
        std::vector<uint16_t> key;
        for (const SceneKeySpec& k : c.keys)
            for (uint16_t v : {k.segment, k.segmentPos, k.positionT, k.directionT}) key.push_back(v);
        const uint32_t segAt = append(seg.data(), seg.size() * 2);
        const uint32_t curveAt = append(curve.data(), curve.size() * 4);
        const uint32_t keyAt = append(key.data(), key.size() * 2);
        const size_t h = 16 + 20 * i;
        put16(h, c.element);
        put16(h + 2, c.keyCount.value_or(uint16_t(c.keys.size())));
        put32(h + 4, c.segmentsAt.value_or(segAt));
        put32(h + 8, c.curvesAt.value_or(curveAt));
        put32(h + 12, c.keysAt.value_or(keyAt));
        std::memcpy(&out[h + 16], c.params.data(), 4);
    }
    return out;
}

// Copies the script to a game-memory address word and answers it.
inline uint32_t PlaceSceneScript(const SceneScriptSpec& s, uint32_t at) {
    const std::vector<uint8_t> bytes = BuildSceneScript(s);
    std::memcpy(GamePtr(at), bytes.data(), bytes.size());
    return at;
}

}  // namespace zp2test
