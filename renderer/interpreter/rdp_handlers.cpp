// The RDP's commands: rectangles, scissor, tiles and loads, other modes,
// combine mode, colours and image addresses.
#include <algorithm>
#include <cstring>
#include <string>

#include "port/interp/screen.h"
#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"

namespace Fast {

namespace {

Interpreter& In() { return *Interpreter::Current(); }
RdpState& State() { return In().mRdp.mState; }

// The mask applies after the shift, so it is written unshifted: bits 12 to 23 of 0x07123456 are
// 0x123.
uint32_t Field(uint32_t w, int shift, uint32_t mask) { return (w >> shift) & mask; }

// Red is the top byte: 0xFF8000FF gives 255, 128, 0 and 255.
RGBA Bytes(uint32_t w) { return {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}; }

// Bit 8 is the sign: 0x0FF stays 255, 0x100 becomes -256 and 0x1FF becomes -1.
int16_t SignExtend9(uint32_t v) { return int16_t(int32_t(v & 0x1FF) - (v & 0x100 ? 0x200 : 0)); }

// The game puts HUD images left of the 4:3 picture at coordinates that wrap
// below zero in 12 bits; anything past twice the width and half the range is
// one of those.
int32_t Unwrapped(uint32_t x) {
    // With a native width of 320 the limit is 2688: 4000 becomes -96, while 2600 stays. Without
    // the wide view, coordinates are left as they are.
    if (gZp2WidePerspective && x > 2 * In().mNativeDimensions.width + 2048) return int32_t(x) - 4096;
    return int32_t(x);
}

// Shared by both rectangle forms, which differ in flip alone. w1 holds the first corner and w0 the
// opposite one; the two commands after it give the texture start and steps in their w1. Only x is
// unwrapped, since the images concerned lie to the left of the picture.
bool TexRect(F3DGfx** cmd, bool flip) {
    const F3DGfx* c = *cmd;
    const uint32_t st = c[1].w1, d = c[2].w1;
    In().GfxDpTextureRectangle(Unwrapped(Field(c->w1, 12, 0xFFF)), int32_t(Field(c->w1, 0, 0xFFF)),
                               Unwrapped(Field(c->w0, 12, 0xFFF)), int32_t(Field(c->w0, 0, 0xFFF)),
                               uint8_t(Field(c->w1, 24, 7)), int16_t(st >> 16), int16_t(st), int16_t(d >> 16),
                               int16_t(d), flip);
    *cmd += 2;
    return false;
}

float AsFloat(uint32_t w) {
    float f;
    // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &w, 4);
    return f;
}

void SetTileSize(const F3DGfx* c) {
    In().mRdp.GfxDpSetTileSize(uint8_t(Field(c->w1, 24, 7)), uint16_t(Field(c->w0, 12, 0xFFF)),
                               uint16_t(Field(c->w0, 0, 0xFFF)), uint16_t(Field(c->w1, 12, 0xFFF)),
                               uint16_t(Field(c->w1, 0, 0xFFF)));
}

// A load whose first byte lies past known memory (a tile's offset can reach
// 16 MiB beyond its image) reads the scratch area.
void KeepLoadKnown(uint8_t tile) {
    RdpState& st = State();
    // The load itself fills this slot, so the check has to run after it. The tile leads to the
    // slot through its tmem_index.
    LoadedTexture& slot = st.loaded_texture[st.texture_tile[tile & 7].tmem_index];
    if (!slot.addr || InKnownMemory(slot.addr, 1)) return;
    WarnNoMemory(AddrKind::kTexture, uint32_t(reinterpret_cast<uintptr_t>(slot.addr)));
    slot.addr = ScratchArea();
}

// Takes the setter as a member pointer, so the fog, blend and environment colours share one
// decoding.
bool SetColor(F3DGfx** cmd, void (Rdp::*set)(uint8_t, uint8_t, uint8_t, uint8_t)) {
    const RGBA c = Bytes((*cmd)->w1);
    (In().mRdp.*set)(c.r, c.g, c.b, c.a);
    return false;
}

}  // namespace

bool GfxTexRectHandler(F3DGfx** cmd) { return TexRect(cmd, false); }
bool GfxTexRectFlipHandler(F3DGfx** cmd) { return TexRect(cmd, true); }

// Centre and scale alternate: 0x80FF40FF sets green to centre 0x80 and scale 0xFF, blue to 0x40
// and 0xFF. Red comes with its own command, so a complete key takes both.
bool GfxSetKeyGBHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    RdpState& s = State();
    s.key_center.g = uint8_t(w1 >> 24);
    s.key_scale.g = uint8_t(w1 >> 16);
    s.key_center.b = uint8_t(w1 >> 8);
    s.key_scale.b = uint8_t(w1);
    return false;
}

bool GfxSetKeyRHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    State().key_center.r = uint8_t(w1 >> 8);
    State().key_scale.r = uint8_t(w1);
    return false;
}

bool GfxSetConvertHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    // The third value straddles the words, its upper four bits in w0 and lower five in w1: 0xF and
    // 0x1F join to 0x1FF, which is -1.
    const uint32_t k[6] = {Field(w0, 13, 0x1FF), Field(w0, 4, 0x1FF), (w0 & 0xF) << 5 | w1 >> 27,
                           Field(w1, 18, 0x1FF), Field(w1, 9, 0x1FF),  w1 & 0x1FF};
    for (int i = 0; i < 6; ++i) State().convert_k[i] = SignExtend9(k[i]);
    return false;
}

// Here w0 holds the first corner and w1 the second, the reverse of the rectangle commands.
bool GfxSetScissorHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    In().GfxDpSetScissor(Field(w1, 24, 0xFF), Field(w0, 12, 0xFFF), Field(w0, 0, 0xFFF), Field(w1, 12, 0xFFF),
                         Field(w1, 0, 0xFFF));
    return false;
}

bool GfxSetPrimDepthHandler(F3DGfx** cmd) {
    // Fifteen bits are kept, so 0xFFFF in the upper half gives 0x7FFF; the lower half is not read.
    const uint16_t z = uint16_t(Field((*cmd)->w1, 16, 0x7FFF));
    // What is pending was meant for the old depth.
    if (z != State().prim_depth) In().Flush();
    State().prim_depth = z;
    return false;
}

bool GfxRdpSetOtherModeHandler(F3DGfx** cmd) {
    In().mRdp.GfxDpSetOtherMode((*cmd)->w0 & 0xFFFFFF, (*cmd)->w1);
    return false;
}

bool GfxLoadTlutHandler(F3DGfx** cmd) {
    const uint8_t tile = uint8_t(Field((*cmd)->w1, 24, 7));
    // The index of the last colour, at two bytes each: 15 means 32 bytes and 255 means 512. For
    // low TMEM the 32 are raised to 256 before the memory check.
    const uint32_t high = Field((*cmd)->w1, 14, 0x3FF);
    TextureToLoad& image = State().texture_to_load;
    // A palette kept in place (low TMEM) is read whole, 256 bytes, by the imports.
    const size_t copied = size_t(high) * 2 + 2;
    const size_t read = State().texture_tile[tile].tmem < 256 ? std::max<size_t>(copied, 256) : copied;
    const uint8_t* const addr = image.addr;
    if (addr && !InKnownMemory(addr, read)) {
        WarnNoMemory(AddrKind::kTexture, uint32_t(reinterpret_cast<uintptr_t>(addr)));
        // The scratch address is lent for this one load. The image is the shared state itself, so
        // its own address must be put back or later loads would read from the scratch area as
        // well.
        image.addr = ScratchArea();
        In().mRdp.GfxDpLoadTlut(tile, high);
        image.addr = addr;
        return false;
    }
    In().mRdp.GfxDpLoadTlut(tile, high);
    return false;
}

bool GfxSetTileSizeHandler(F3DGfx** cmd) {
    SetTileSize(*cmd);
    return false;
}

bool GfxLoadBlockHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    In().mRdp.GfxDpLoadBlock(uint8_t(Field(w1, 24, 7)), Field(w0, 12, 0xFFF), Field(w0, 0, 0xFFF),
                             Field(w1, 12, 0xFFF), Field(w1, 0, 0xFFF));
    // The address the load arrives at is known only now, so it is checked here and not when the
    // image was set.
    KeepLoadKnown(uint8_t(Field(w1, 24, 7)));
    return false;
}

bool GfxLoadTileHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    In().mRdp.GfxDpLoadTile(uint8_t(Field(w1, 24, 7)), Field(w0, 12, 0xFFF), Field(w0, 0, 0xFFF),
                            Field(w1, 12, 0xFFF), Field(w1, 0, 0xFFF));
    KeepLoadKnown(uint8_t(Field(w1, 24, 7)));
    return false;
}

// The TMEM address has nine bits, 0 to 511, so the 256 that GfxLoadTlutHandler tests for is the
// middle of it.
bool GfxSetTileHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    In().mRdp.GfxDpSetTile(uint8_t(Field(w0, 21, 7)), Field(w0, 19, 3), Field(w0, 9, 0x1FF), Field(w0, 0, 0x1FF),
                           uint8_t(Field(w1, 24, 7)), Field(w1, 20, 0xF), Field(w1, 18, 3), Field(w1, 14, 0xF),
                           Field(w1, 10, 0xF), Field(w1, 8, 3), Field(w1, 4, 0xF), Field(w1, 0, 0xF));
    return false;
}

// w1's corner is passed first, as in TexRect, but x is not unwrapped here.
bool GfxFillRectHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    In().GfxDpFillRectangle(int32_t(Field(w1, 12, 0xFFF)), int32_t(Field(w1, 0, 0xFFF)), int32_t(Field(w0, 12, 0xFFF)),
                            int32_t(Field(w0, 0, 0xFFF)));
    return false;
}

bool GfxSetFillColorHandler(F3DGfx** cmd) {
    In().mRdp.GfxDpSetFillColor((*cmd)->w1);
    return false;
}

bool GfxSetFogColorHandler(F3DGfx** cmd) { return SetColor(cmd, &Rdp::GfxDpSetFogColor); }
bool GfxSetBlendColorHandler(F3DGfx** cmd) { return SetColor(cmd, &Rdp::GfxDpSetBlendColor); }
bool GfxSetEnvColorHandler(F3DGfx** cmd) { return SetColor(cmd, &Rdp::GfxDpSetEnvColor); }

// Does not go through SetColor because the setter also takes the two low bytes of w0.
bool GfxSetPrimColorHandler(F3DGfx** cmd) {
    const RGBA c = Bytes((*cmd)->w1);
    In().mRdp.GfxDpSetPrimColor(uint8_t((*cmd)->w0 >> 8), uint8_t((*cmd)->w0), c.r, c.g, c.b, c.a);
    return false;
}

bool GfxSetCombineHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0, w1 = (*cmd)->w1;
    // Packs one cycle's colour inputs into 16 bits, in widths of 4, 4, 5 and 3: inputs 1, 2, 3 and
    // 4 give 0x8321. Nothing is masked here, so each field must arrive already cut to its width.
    auto rgb = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 4 | c << 8 | d << 13; };
    // Three bits for each alpha input: 1, 2, 3 and 4 give 0x8D1. The call below passes colour and
    // alpha of the first cycle, then of the second.
    auto alpha = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 3 | c << 6 | d << 9; };
    In().mRdp.GfxDpSetCombineMode(
        rgb(Field(w0, 20, 0xF), Field(w1, 28, 0xF), Field(w0, 15, 0x1F), Field(w1, 15, 7)),
        alpha(Field(w0, 12, 7), Field(w1, 12, 7), Field(w0, 9, 7), Field(w1, 9, 7)),
        rgb(Field(w0, 5, 0xF), Field(w1, 24, 0xF), Field(w0, 0, 0x1F), Field(w1, 6, 7)),
        alpha(Field(w1, 21, 7), Field(w1, 3, 7), Field(w1, 18, 7), Field(w1, 0, 7)));
    return false;
}

bool GfxSetTImgHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    // The signature is looked for before the address tests, since a resource name is not image
    // data and ends the command early.
    const void* addr = In().SegAddr(c->w1);
    if (gfx_check_image_signature(static_cast<const char*>(addr))) {
        // The kit's archives hold no textures, so a resource name never
        // loads: the load the next command makes is passed over with it.
        const Ship::ResourceManager* rm = GfxResourceManager();
        if (!rm || !rm->LoadResource(std::string(static_cast<const char*>(addr) + 7))) {
            *cmd += 1;
            return false;
        }
    }
    // Game memory and the executable lie above this floor; lower words are
    // stray data.
    if (reinterpret_cast<uintptr_t>(addr) < 0x10000000) return false;
    // One byte is checked because the length is known only when a load follows; the load handlers
    // check again.
    addr = KnownOrScratch(addr, 1, AddrKind::kTexture, c->w1);
    // The width is stored less one: 319 means 320.
    In().mRdp.GfxDpSetTextureImage(Field(c->w0, 21, 7), Field(c->w0, 19, 3), Field(c->w0, 0, 0xFFF) + 1, nullptr, 0,
                                   RawTexMetadata{}, addr);
    return false;
}

bool GfxSetZImgHandler(F3DGfx** cmd) {
    In().mRdp.GfxDpSetZImage(In().SegAddr((*cmd)->w1));
    return false;
}

bool GfxSetCImgHandler(F3DGfx** cmd) {
    const uint32_t w0 = (*cmd)->w0;
    In().mRdp.GfxDpSetColorImage(Field(w0, 21, 7), Field(w0, 19, 3), Field(w0, 0, 0xFFF) + 1,
                                 In().SegAddr((*cmd)->w1));
    return false;
}

bool GfxSetTileSizeInterpHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    Interpreter& in = In();
    // The sizes apply only to the targeted interpolation index; for another one the three commands
    // are just skipped.
    if (in.mInterpolationIndex == in.mInterpolationTarget) {
        // Must come before the float values, which replace the whole-number sizes it sets with
        // finer ones.
        SetTileSize(c);
        TileDescriptor& t = in.mRdp.mState.texture_tile[Field(c->w1, 24, 7)];
        t.uls = AsFloat(c[1].w0);
        t.ult = AsFloat(c[1].w1);
        t.lrs = AsFloat(c[2].w0);
        t.lrt = AsFloat(c[2].w1);
    }
    *cmd += 2;
    return false;
}

// Chooses which interpolation index later G_SETTILESIZE_INTERP commands apply to; it holds until
// set again.
bool GfxSetTargetInterpIndexHandler(F3DGfx** cmd) {
    In().mInterpolationTarget = (*cmd)->w1;
    return false;
}

}  // namespace Fast
