// The heavy frame placed in game memory and run by an interpreter on the
// counting back end, in a 1280 x 960 window: one frame start and run per
// call, the back end's calls of that run returned. It counts the binary's
// operator new calls (tests/support/counting_new.h): include it in one
// source file of a binary only.
#pragma once

#include "renderer/interpreter/interpreter.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/counting_new.h"
#include "tests/support/heavy_frame.h"
#include "tests/support/recording_gfx.h"

namespace zp2test {

struct HeavyRig {
    CallLog log = std::make_shared<std::vector<std::string>>();
    RecordingRenderingAPI api;
    SizedWindow window{log};
    Fast::Interpreter in;
    HeavyFrame frame;

    // counting false: the back end keeps every call line, upload and batch.
    explicit HeavyRig(const HeavyFrameParams& params = {}, bool counting = true)
        : api(counting ? RecordingRenderingAPI(kCounting) : RecordingRenderingAPI()), frame(GenerateHeavyFrame(params)) {
        PlaceHeavyFrame(frame);
        in.Init(&window, &api, "heavy", false, 1280, 960, 0, 0, nullptr, nullptr);
    }
    ~HeavyRig() {
        Fast::gZp2VtxSnap = 0;
        Fast::gZp2Slot = 0;
    }
    const Fast::F3DGfx* List() const { return static_cast<const Fast::F3DGfx*>(frame.TopList()); }

    // One frame start and run: 0 plain, 1 record into the slot, 2 replay it.
    GfxCallCounts Frame(int mode, int slot = 0) {
        const GfxCallCounts before = api.counts;
        Fast::gZp2VtxSnap = mode;
        Fast::gZp2Slot = slot;
        in.StartFrame();
        in.Run(List(), replacements_);
        GfxCallCounts d;
        for (size_t i = 0; i < d.calls.size(); ++i) d.calls[i] = api.counts.calls[i] - before.calls[i];
        d.triangles = api.counts.triangles - before.triangles;
        return d;
    }
    static long Allocations() { return sNewCalls; }

private:
    const Fast::MtxReplacements replacements_{};
};

}  // namespace zp2test
