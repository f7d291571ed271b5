// The looping scripted scene behind the front-end pages.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/frontend.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000;

u32 Instance() { return D_800E6B90 != 0 ? func_800639B0(D_800E6B90) : 0; }

// What the 2-D front end expects after the scene's 3-D pass: geometry mode,
// texturing, other-mode bits, back-face culling and the clip ratio.
constexpr u32 kRestore[][2] = {
    {0xD9FCFFFF, 0x00000000}, {0xD7000002, 0xFFFFFFFF}, {0xE3000A01, 0x00000000}, {0xE3001001, 0x00008000},
    {0xE3001801, 0x00000000}, {0xE3001A01, 0x00000020}, {0xD9FFFFFF, 0x00000400}, {0xDB040004, 0x00000001},
    {0xDB04000C, 0x00000001}, {0xDB040014, 0x0000FFFF}, {0xDB04001C, 0x0000FFFF},
};

}  // namespace

extern "C" {

void func_800D40A8(s32 entry) {
    // The track glow keeps its textures out while the scene runs.
    D_800B2A24 = 1;
    D_80091E74 = u32(D_80092B5C);
    D_800E6B90 = u16(func_80063730(sizeof(SceneInstance)));
    D_800E6B92 = u16(func_80063B0C(u32(entry)));
    const u32 instance = Instance();
    if (instance != 0) {
        func_8009DC54(instance);
        if (D_800E6B92 != 0) func_8009E098(func_800639B0(D_800E6B92), instance);
        func_8009E318(instance, 0, 1);
    }
    D_80092B58 = 0;
}

void func_800D4140() {
    if (Instance() != 0) func_8009EEFC(Instance());
    D_800B2A24 = 0;
    if (D_800E6B90 != 0) func_80063878(D_800E6B90);
    if (D_800E6B92 != 0) func_80063878(D_800E6B92);
    D_800E6B90 = D_800E6B92 = 0;
    D_80092B58 = 1;
}

void func_800D41A0() {
    const u32 instance = Instance();
    if (instance != 0) {
        func_8009E3E4(instance, 1.0f);
        const SceneInstance& scene = *GamePtr<SceneInstance>(instance);
        if (scene.frame >= scene.frameCount - 1) func_8009E318(instance, 0, 1);
    }
    if (++D_800E3FE8 >= 2) {
        D_800E3FE8 = 0;
        D_80091E74 += 1;
    }
}

void func_800D422C() {
    D_800B3228 = 0;
    if (Instance() != 0) func_8009EDA8(Instance());
    D_800B3228 = 1;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xDA380007, GameWord(D_80182078));
    EmitCommand(0xDA380003, GameWord(D_80181EB0));
    for (const auto& c : kRestore) EmitCommand(c[0], c[1]);
    D_8017C8A4 += 1;
}

}  // extern "C"
