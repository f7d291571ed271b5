// The display-list interpreter on the recording back end, running any list
// in game memory from any task word. Input: a flag byte (bit 0: the task word
// is taken as it stands, else as an offset into game memory), the task word
// (4 bytes, little-endian), then the bytes of game memory from its start.
//
// The interpreter has no command limit, by design: a list that calls itself
// twice, or a kit jump to itself, never ends. So each input first runs as a
// frame of at most kSteps commands; one that ended then runs as a recorded
// frame and its replay through the frame run.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/interpreter_memory.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/recording_gfx.h"

namespace {

struct Rig {
    zp2test::CallLog log = std::make_shared<std::vector<std::string>>();
    zp2test::RecordingRenderingAPI api{zp2test::kCounting};
    zp2test::SizedWindow window{log};
    Fast::Interpreter in;
    const Fast::MtxReplacements none;
    Rig() { in.Init(&window, &api, "fuzz", false, 320, 240, 0, 0, nullptr, nullptr); }
};

constexpr size_t kSteps = 20000;
size_t sUsed = 0;

// What the game's initialisation gives every frame of this input alike.
void Reset(Fast::Interpreter& in) {
    for (uintptr_t& s : in.mSegmentPointers) s = 0;
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
}

// True when the list ended within the bound.
bool BoundedFrame(Fast::Interpreter& in, Fast::F3DGfx* list) {
    Reset(in);
    in.StartFrame();
    in.SpReset();
    in.mMtxReplacements = nullptr;
    Fast::BeginListFrame();
    Fast::g_exec_stack.start(list);
    size_t steps = 0;
    while (!Fast::g_exec_stack.empty() && steps++ < kSteps) Fast::gfx_step_one();
    const bool ended = Fast::g_exec_stack.empty();
    Fast::g_exec_stack.stop();
    Fast::EndListFrame();
    in.Flush();
    return ended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* const rig = new Rig;  // lives for the process, as the game's does
    if (size < 5) return 0;
    uint8_t* memory = FuzzGameMemory();
    std::memset(memory, 0, sUsed);
    const size_t n = std::min<size_t>(size - 5, kFuzzBytes);
    std::memcpy(memory, data + 5, n);
    sUsed = n;
    uint32_t word;
    std::memcpy(&word, data + 1, 4);
    const uint32_t task = (data[0] & 1) ? word : uint32_t(kFuzzHost + ((word & ~7u) % kFuzzBytes));
    auto* list = reinterpret_cast<Fast::F3DGfx*>(uintptr_t(task));
    if (!BoundedFrame(rig->in, list)) return 0;
    for (int mode = 1; mode <= 2; ++mode) {
        Reset(rig->in);
        Fast::gZp2VtxSnap = mode;
        rig->in.StartFrame();
        rig->in.Run(list, rig->none);
        rig->in.EndFrame();
        // A run ends with its stack empty.
        ZP2_FUZZ_CHECK(Fast::g_exec_stack.empty());
    }
    Fast::gZp2VtxSnap = 0;
    return 0;
}
