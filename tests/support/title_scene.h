// A title scene's script: camera, target, ambient and two directional
// lights, sky (projections only), the selected bike, its rider, backdrop
// piece 43, the logo (51), the caption's model (55) and the exhaust (42),
// all standing still, for frameCount frames.
#pragma once

#include <array>
#include <cstdint>

#include "tests/support/scene_script.h"

namespace zp2test {

// A channel's one segment with its scale (1/4096), roll (1/64 degree) and
// parameter bytes.
inline SceneChannelSpec Styled(SceneChannelSpec c, uint16_t scale, int16_t roll = 0,
                               std::array<uint8_t, 4> params = {}) {
    c.segments[0].scale = scale;
    c.segments[0].roll = roll;
    c.params = params;
    return c;
}

inline SceneScriptSpec TitleSceneScript(uint32_t frameCount) {
    SceneScriptSpec s;
    s.frameCount = frameCount;
    // One by one: a braced list of these trips a false uninitialised warning in release builds.
    s.channels.push_back(Styled(StillChannel(1, {0, 0, -400}, {0, 0, 1}), 4096, 0, {20, 30, 40, 64}));
    s.channels.push_back(StillChannel(2, {0, 0, 0}, {0, 0, 1}));
    s.channels.push_back(Styled(StillChannel(3, {0, 0, 0}, {0, 0, 1}), 4096, 0, {60, 60, 60, 0}));
    s.channels.push_back(Styled(StillChannel(4, {0, 0, 0}, {0, -1, 1}), 4096, 0, {255, 200, 160, 0}));
    s.channels.push_back(Styled(StillChannel(5, {0, 0, 0}, {1, 0, 0}), 2048, 0, {80, 80, 200, 0}));
    s.channels.push_back(Styled(StillChannel(11, {0, 0, 0}, {0, 0, 1}), 4096, 0, {0, 255, 0, 255}));
    s.channels.push_back(StillChannel(13, {0, 0, 0}, {0, 0, 1}));
    s.channels.push_back(StillChannel(24, {0, 0, 0}, {0, 0, 1}));
    s.channels.push_back(Styled(StillChannel(43, {0, 0, 100}, {0, 0, 1}), 6144));
    s.channels.push_back(Styled(StillChannel(51, {0, 0, 0}, {0, 0, 1}), 6144));
    s.channels.push_back(StillChannel(55, {0, 20, 0}, {0, 0, 1}));
    s.channels.push_back(Styled(StillChannel(42, {0, 0, 0}, {0, 0, 1}), 6144, 640, {255, 160, 60, 0}));
    return s;
}

}  // namespace zp2test
