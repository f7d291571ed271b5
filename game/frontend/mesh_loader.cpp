// Front-end model data into display lists the renderer runs from game
// memory: relocatable archive models and packed meshes from the ROM.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/frontend/packed_mesh.h"
#include "zp2_data.h"

namespace {

u32 StreamByte(void*) { return func_8005B864(); }

}  // namespace

extern "C" {

u32 func_800DA858(s32 entry) { return func_8004D4A8(s32(func_80063A20(u32(entry)))); }

u32 func_800DA87C(s32 entry, u32 buffer) {
    func_80063A3C(u32(entry), buffer);
    packed_mesh::Relocate(buffer, func_80063A20(u32(entry)));
    return buffer;
}

u32 func_800DA8E8(u32 romAddress, u32 buffer) {
    func_8005B7D8(romAddress);
    const packed_mesh::Header h = packed_mesh::ReadHeader(StreamByte, nullptr);
    u32 handle = 0;
    u32 block = buffer;
    if (buffer == 0) {
        handle = func_80063730(h.Size());
        // No room: nothing to decode into.
        if (handle == 0) {
            func_8005AB28();
            return 0;
        }
        block = func_800639B0(handle);
    }
    packed_mesh::Decode(h, StreamByte, nullptr, block, romAddress);
    func_8005AB28();
    return buffer == 0 ? handle : h.Size();
}

}  // extern "C"
