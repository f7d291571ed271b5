// The viewport and scissor in window pixels, and the RDP's rectangles drawn
// as two triangles each.
#include <algorithm>
#include <cmath>
#include <limits>

#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/depth_record.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {
// Rounds an odd size down, 241 to 240. The pixel scales and the clip coordinates below divide by
// this even size.
uint32_t Even(uint32_t n) { return n & ~1u; }
// When this holds, a depth fill skips the renderer calls but still adds its clear to the depth
// record.
bool RecordOnlyRun() { return gZp2VtxSnap == 1 && !sZp2RecFull; }
constexpr uint32_t kCycleCopy = 2, kCycleFill = 3;
// Bits 20 and 21 hold the cycle type: 0 one-cycle, 1 two-cycle, 2 copy, 3 fill.
uint32_t CycleType(const RdpState& rdp) { return (rdp.other_mode_h >> 20) & 3; }

// Whether cycle 0 (and cycle 1 in two-cycle mode) of the combine mode reads a texel.
bool ReadsTexel(uint64_t cc, bool twoCycle) {
    // Each cycle's selectors take 28 bits: colour fields of 4, 4, 5 and 3 bits, then four alpha
    // fields of 3 bits. Cycle 1 therefore starts at bit 28, and it is skipped outside two-cycle
    // mode because its fields have no effect there.
    for (int cycle = 0; cycle < (twoCycle ? 2 : 1); ++cycle) {
        const uint64_t c = cc >> (28 * cycle);
        const uint32_t color[4] = {uint32_t(c & 0xF), uint32_t(c >> 4 & 0xF), uint32_t(c >> 8 & 0x1F),
                                   uint32_t(c >> 13 & 7)};
        const uint32_t alpha[4] = {uint32_t(c >> 16 & 7), uint32_t(c >> 19 & 7), uint32_t(c >> 22 & 7),
                                   uint32_t(c >> 25 & 7)};
        // Selectors 1 and 2 name texel 0 and texel 1 in each colour and alpha slot.
        for (int k = 0; k < 4; ++k)
            if (color[k] == 1 || color[k] == 2 || alpha[k] == 1 || alpha[k] == 2) return true;
        // Only the third colour slot, the multiplier, can also pick a texel's alpha, as 8 or 9.
        if (color[2] == 8 || color[2] == 9) return true;
    }
    return false;
}
}  // namespace

// The scale is half the size and the translation is the centre, both in quarter pixels. A vscale
// of 640, 480 with a vtrans of 640, 480 gives a size of 320 by 240 around 160, 120, so x is 0 and
// y is 240.
void Interpreter::CalcAndSetViewport(const F3DVp_t* vp) {
    const float s = vp->vscale[0] * 2 * 0.25f;
    // A negative horizontal scale means a mirrored picture. The flag keeps the sign, since the
    // unsigned width can only take the magnitude.
    g_zp2_vp_flip_x = s < 0;
    const float w = std::fabs(s);
    const float h = vp->vscale[1] * 2 * 0.25f;
    const float cx = vp->vtrans[0] * 0.25f, cy = vp->vtrans[1] * 0.25f;
    XYWidthHeight& r = mRdp.mState.viewport;
    r.x = int16_t(cx - w / 2);
    // y is the lower edge, counted down from the top. AdjustVIewportOrScissor relies on this form
    // for every rectangle it gets.
    r.y = int16_t(cy + h / 2);
    r.width = uint32_t(int32_t(w));
    r.height = uint32_t(int32_t(h));
    // Centre and half size stay in unscaled native pixels here, apart from the rectangle that is
    // converted below. The x half size is a magnitude; the y half size keeps its sign.
    sZp2VpTx = cx;
    sZp2VpTy = cy;
    sZp2VpSx = w / 2;
    sZp2VpSy = vp->vscale[1] * 0.25f;
    AdjustVIewportOrScissor(&r);
    mRdp.mState.viewport_or_scissor_changed = true;
}

// Corners arrive in quarter pixels and become the same lower-edge rectangle that the viewport
// uses. The first argument is ignored.
void Interpreter::GfxDpSetScissor(uint32_t, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    XYWidthHeight& r = mRdp.mState.scissor;
    r.x = int16_t(ulx * 0.25f);
    r.y = int16_t(lry * 0.25f);
    // A reversed scissor holds nothing.
    r.width = uint32_t(std::max(0.0f, (float(lrx) - float(ulx)) * 0.25f));
    // The subtraction is done in floats so that a reversed pair goes negative and is raised to 0;
    // in uint32_t it would wrap to a huge size.
    r.height = uint32_t(std::max(0.0f, (float(lry) - float(uly)) * 0.25f));
    // These copies keep the edges in native pixels, and a scissor set while an off-screen
    // framebuffer is active leaves them alone.
    if (!mFbActive) {
        sZp2Scissor[0] = ulx / 4.0f;
        sZp2Scissor[1] = uly / 4.0f;
        sZp2Scissor[2] = lrx / 4.0f;
        sZp2Scissor[3] = lry / 4.0f;
    }
    AdjustVIewportOrScissor(&r);
    mRdp.mState.viewport_or_scissor_changed = true;
}

namespace {
template <typename T>
T Held(double v) {
    // Converting a floating value outside the target type's range is undefined in C++, so the
    // clamp has to come before the cast. Held<int16_t>(40000.0) gives 32767.
    return T(std::clamp(v, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}
}  // namespace

// Converts a rectangle in place from native pixels, with y as its lower edge, to pixels of the
// current target. It must run once per rectangle, as a second pass would flip and scale it again.
void Interpreter::AdjustVIewportOrScissor(XYWidthHeight* a) {
    auto scale = [&](uint32_t w, uint32_t h, uint32_t nw, uint32_t nh) {
        const float fx = float(w) / float(Even(nw)), fy = float(h) / float(Even(nh));
        // A list's sizes can be anything: held to the field's range, not past it.
        a->width = Held<uint32_t>(double(a->width) * fx);
        a->height = Held<uint32_t>(double(a->height) * fy);
        a->x = Held<int16_t>(double(a->x) * fx);
        a->y = Held<int16_t>(double(a->y) * fy);
    };
    if (mFbActive && mActiveFrameBuffer) {
        const Zp2FrameBuffer& fb = *mActiveFrameBuffer;
        // The flip turns a lower edge counted from the top into one counted from the bottom: 240
        // in a target 240 high becomes 0. A framebuffer that isn't resized needs no more than
        // this.
        a->y = int16_t(fb.requested_height - a->y);
        if (!fb.resize) return;
        scale(fb.current_width, fb.current_height, fb.requested_width, fb.requested_height);
        return;
    }
    bool zeroToOne = false, invertY = false;
    if (mRapi) mRapi->GetClipParameters(zeroToOne, invertY);
    // With invertY the origin is the top edge, so the height comes off; otherwise it is the
    // distance from the bottom. Both use native units, so this must precede the scaling. Without a
    // renderer, invertY stays false.
    a->y = invertY ? int16_t(a->y - int32_t(a->height)) : int16_t(int32_t(mNativeDimensions.height) - a->y);
    scale(mCurDimensions.width, mCurDimensions.height, mNativeDimensions.width, mNativeDimensions.height);
    const bool sameSize = mCurDimensions.width == mGameWindowViewport.width &&
                          mCurDimensions.height == mGameWindowViewport.height;
    // Here the target includes the area around the game's viewport, so the rectangle moves by that
    // viewport's offset. The y shift is the gap beneath it: a window 1080 high with a viewport at
    // 40 and 1000 high gives 40.
    if (!mRendersToFb || (mMsaaLevel >= 2 && sameSize)) {
        a->x = int16_t(a->x + mGameWindowViewport.x);
        a->y = int16_t(a->y + int32_t(mWindowHeight) -
                       (mGameWindowViewport.y + int32_t(mGameWindowViewport.height)));
    }
}

namespace {
// True for an active framebuffer that either keeps its requested size or has its filter flag set;
// x is then left uncorrected.
bool KeepsAspect(const Interpreter& in) {
    return in.mFbActive && in.mActiveFrameBuffer && (!in.mActiveFrameBuffer->resize || in.mActiveFrameBuffer->filter);
}
}  // namespace

float Interpreter::AdjXForAspectRatio(float x) const {
    if (KeepsAspect(*this)) return x;
    // Squeezes clip-space x so a 4:3 picture stays centred and undistorted. At 16:9 an x of 1
    // becomes 0.75; at 4:3 it is practically unchanged.
    return x * 1.3333334f / (float(mCurDimensions.width) / float(mCurDimensions.height));
}

void Interpreter::AdjustWidthHeightForScale(uint32_t& width, uint32_t& height, uint32_t nativeWidth,
                                            uint32_t nativeHeight) const {
    width = uint32_t(std::roundf(float(mCurDimensions.width) / float(Even(nativeWidth)) * float(width)));
    height = uint32_t(std::roundf(float(mCurDimensions.height) / float(Even(nativeHeight)) * float(height)));
    // A small size can round to nothing when the target is smaller than native, and zero may also
    // be passed in. Either way the result is at least one pixel.
    if (width == 0) width = 1;
    if (height == 0) height = 1;
}

// Takes corners in quarter pixels and writes only the positions of the four spare vertices after
// kMaxVertices. Texture coordinates and colours must be put there by the caller beforehand. The
// other mode, viewport and geometry mode are restored before returning.
void Interpreter::GfxDrawRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    RdpState& rdp = mRdp.mState;
    const uint32_t savedH = rdp.other_mode_h;
    const bool copy = CycleType(rdp) == kCycleCopy;
    // Clears the filter bits 12 and 13, and bit 20, which is already 0 in copy mode, so the cycle
    // type still reads as copy.
    if (copy) rdp.other_mode_h &= 0xFFEFCFFFu;  // point sampling
    uint32_t W = mNativeDimensions.width, H = mNativeDimensions.height;
    if (mFbActive && mActiveFrameBuffer) {
        W = mActiveFrameBuffer->requested_width;
        H = mActiveFrameBuffer->requested_height;
    }
    // 4 * W quarter pixels span the two units from -1 to 1, hence the divisor of 2 * W. With W at
    // 320, 640 maps to 0. y is negated because clip space points up.
    float ulxf = ulx / (2.0f * float(Even(W))) - 1, ulyf = 1 - uly / (2.0f * float(Even(H)));
    float lrxf = lrx / (2.0f * float(Even(W))) - 1, lryf = 1 - lry / (2.0f * float(Even(H)));
    ulxf = AdjXForAspectRatio(ulxf);
    lrxf = AdjXForAspectRatio(lrxf);
    LoadedVertex* c = &mRsp.loaded_vertices[kMaxVertices];
    // Corner order is upper left, lower left, lower right, upper right. SetCorners and the two
    // triangles below depend on it.
    const float xs[4] = {ulxf, ulxf, lrxf, lrxf}, ys[4] = {ulyf, lryf, lryf, ulyf};
    for (int i = 0; i < 4; ++i) {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].z = -1;
        c[i].w = 1;
    }
    const XYWidthHeight savedViewport = rdp.viewport;
    // The corners are relative to the whole target, so the game's own viewport must not apply. y
    // starts as H, the lower edge that the adjustment expects.
    XYWidthHeight whole{0, int16_t(H), W, H};
    AdjustVIewportOrScissor(&whole);
    rdp.viewport = whole;
    rdp.viewport_or_scissor_changed = true;
    const uint32_t savedGeometry = mRsp.geometry_mode;
    // Flags meant for scene geometry, such as culling and lighting, must not affect the rectangle.
    mRsp.geometry_mode = 0;
    // The two triangles share the diagonal from lower left to upper right.
    GfxSpTri1(kMaxVertices, kMaxVertices + 1, kMaxVertices + 3, true);
    GfxSpTri1(kMaxVertices + 1, kMaxVertices + 2, kMaxVertices + 3, true);
    mRsp.geometry_mode = savedGeometry;
    rdp.viewport = savedViewport;
    // Raised again so that the next draw takes up the restored viewport instead of the full one.
    rdp.viewport_or_scissor_changed = true;
    if (copy) rdp.other_mode_h = savedH;
}

namespace {
// Follows the corner order of GfxDrawRectangle. Flipping exchanges the texture coordinates of the
// lower left and upper right corners, so s runs down the screen and t across it.
void SetCorners(LoadedVertex* c, float s0, float t0, float s1, float t1, bool flip) {
    const float ss[4] = {s0, flip ? s1 : s0, s1, flip ? s0 : s1};
    const float ts[4] = {t0, flip ? t0 : t1, t1, flip ? t1 : t0};
    for (int i = 0; i < 4; ++i) {
        c[i].u = ss[i];
        c[i].v = ts[i];
    }
}
}  // namespace

void Interpreter::GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile,
                                        int16_t uls, int16_t ult, int16_t dsdx, int16_t dtdy, bool flip) {
    RdpState& rdp = mRdp.mState;
    const uint64_t savedCombine = rdp.combine_mode;
    const uint8_t savedTile = rdp.first_tile_index;
    if (CycleType(rdp) == kCycleCopy) {
        rdp.combine_mode = 0x2002000;  // texel 0 in colour and alpha
        // In copy mode the lower right corner names the last pixel drawn, so one pixel, 4
        // quarters, is added to reach the outer edge.
        lrx += 4;
        lry += 4;
        // Copy mode steps s once per four pixels: 4096 becomes 1024, one texel per pixel.
        dsdx = int16_t(dsdx >> 2);
    }
    const int32_t W = int32_t(mNativeDimensions.width), H = int32_t(mNativeDimensions.height);
    // 4 * W - 4 is the last pixel column in quarter pixels. The size test asks for about half the
    // screen each way, 636 by 476 quarters at 320 by 240.
    const bool touches = ulx <= 0 || uly <= 0 || lrx >= 4 * W - 4 || lry >= 4 * H - 4;
    const bool big = lrx - ulx >= 2 * W - 4 && lry - uly >= 2 * H - 4;
    const bool twoCycle = CycleType(rdp) == 1;
    // Only the edges that reach the screen's border move. Textured rectangles are left out because
    // uls and ult belong to the upper left corner, and moving it would shift the image.
    if (touches && big && !ReadsTexel(rdp.combine_mode, twoCycle)) {
        // A fade or backdrop: out past the edges of a wide window.
        if (ulx <= 0) ulx = -4096;
        if (uly <= 0) uly = -4096;
        if (lrx >= 4 * W - 4) lrx = 8192;
        if (lry >= 4 * H - 4) lry = 8192;
    }
    const int16_t width = int16_t(lrx - ulx), height = int16_t(lry - uly);
    // Flipped, s follows y and t follows x; both step forwards as on the RDP.
    const int32_t lrs = (uls * 128 + dsdx * (flip ? height : width)) >> 7;
    // Quarter pixels times a step in 1/1024 texel give 12 fraction bits; the shift by 7 leaves the
    // 5 of a texture coordinate. 256 quarters at step 1024 add 2048, which is 64 texels.
    const int32_t lrt = (ult * 128 + dtdy * (flip ? width : height)) >> 7;
    SetCorners(&mRsp.loaded_vertices[kMaxVertices], uls, ult, float(lrs), float(lrt), flip);
    // The change flags are raised before the draw so it uses the other tile, and after it so the
    // next draw goes back to the saved one.
    if (tile != rdp.first_tile_index) {
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
        rdp.first_tile_index = tile;
        GfxDrawRectangle(ulx, uly, lrx, lry);
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    } else {
        GfxDrawRectangle(ulx, uly, lrx, lry);
    }
    rdp.first_tile_index = savedTile;
    rdp.combine_mode = savedCombine;
}

void Interpreter::GfxDpImageRectangle(int32_t tile, int32_t width, int32_t height, int32_t ulx, int32_t uly,
                                      int16_t uls, int16_t ult, int32_t lrx, int32_t lry, int16_t lrs, int16_t lrt) {
    RdpState& rdp = mRdp.mState;
    LoadedVertex* c = &mRsp.loaded_vertices[kMaxVertices];
    // Image coordinates are whole texels here; vertices hold 1/32 texels.
    SetCorners(c, uls * 32.0f, ult * 32.0f, lrs * 32.0f, lrt * 32.0f, false);
    // The descriptor and the loaded texture's sizes are overwritten for good; only the first tile
    // index is restored at the end.
    TileDescriptor& td = rdp.texture_tile[tile & 7];
    td.fmt = 0;
    td.siz = 1;
    td.cms = td.cmt = 0;
    td.shifts = td.shiftt = 0;
    td.uls = td.ult = 0;
    // Tile extents are in quarter texels, while the line and image sizes below count one byte per
    // texel.
    td.lrs = float(width * 4);
    td.lrt = float(height * 4);
    td.line_size_bytes = uint32_t(width);
    LoadedTexture& slot = rdp.loaded_texture[td.tmem_index & 1];
    slot.line_size_bytes = slot.full_image_line_size_bytes = uint32_t(width);
    slot.size_bytes = slot.orig_size_bytes = uint32_t(width * height);
    const uint8_t savedTile = rdp.first_tile_index;
    if (uint8_t(tile) != rdp.first_tile_index) {
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
        rdp.first_tile_index = uint8_t(tile);
        GfxDrawRectangle(ulx, uly, lrx, lry);
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    } else {
        GfxDrawRectangle(ulx, uly, lrx, lry);
    }
    rdp.first_tile_index = savedTile;
}

void Interpreter::GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    RdpState& rdp = mRdp.mState;
    const int32_t W = int32_t(mNativeDimensions.width), H = int32_t(mNativeDimensions.height);
    // A fill aimed at the depth buffer's address is a depth clear and takes the path further down;
    // any other fill is drawn as a coloured rectangle.
    if (rdp.color_image_address != rdp.z_buf_address) {
        // An exact full-screen fill is pushed far past the borders so that it also covers the
        // sides of a wide window.
        if (ulx == 0 && uly == 0 && lrx == 4 * W - 4 && lry == 4 * H - 4) {
            ulx = uly = -4096;
            lrx = lry = 8192;
        }
        const uint32_t cycle = CycleType(rdp);
        // Copy and fill cycles include the lower right pixel; the other cycles stop at the corner
        // given.
        if (cycle == kCycleCopy || cycle == kCycleFill) {
            lrx += 4;
            lry += 4;
        }
        for (int i = 0; i < 4; ++i) {
            LoadedVertex& v = mRsp.loaded_vertices[kMaxVertices + i];
            v.color = {rdp.fill_color.r, rdp.fill_color.g, rdp.fill_color.b, rdp.fill_color.a};
        }
        const uint64_t savedCombine = rdp.combine_mode;
        // Only the fill cycle bypasses the combiner, so only there does the vertex colour replace
        // the current mode; other cycles draw with the combine mode already set.
        if (cycle == kCycleFill) rdp.combine_mode = 0x8008000;  // shade in colour and alpha
        GfxDrawRectangle(ulx, uly, lrx, lry);
        rdp.combine_mode = savedCombine;
        return;
    }
    const bool drawing = !RecordOnlyRun();
    if (ulx <= 0 && uly <= 0 && lrx >= 4 * W - 4 && lry >= 4 * H - 4) {
        // A depth pixel is 16 bits with the depth in its upper 14. 0x80008000 gives 0x2000, about
        // 0.5; 0xFFFCFFFC gives 0x3FFF. Values above 0x3FEF count as the far plane, 1.0.
        const uint32_t v = (rdp.fill_word >> 2) & 0x3FFF;
        const float d = v > 0x3FEF ? 1.0f : float(v) / 16383.0f;
        if (drawing) {
            // Triangles still batched belong before the clear, so they have to go out first.
            Flush();
            mRapi->ClearDepthValue(d);
        }
        if (!mFbActive && gZp2VtxSnap != 2) Zp2DepthAddClear(kZp2DepthFullClear, d, 0, 0, 0, 0);
        return;
    }
    if (drawing) {
        Flush();
        // The corner is inclusive, so 4 is added on each axis, and y is again the lower edge: an
        // lry of 476 gives 120.
        XYWidthHeight r{int16_t(ulx / 4), int16_t((lry + 4) / 4), uint32_t((lrx + 4 - ulx) / 4),
                        uint32_t((lry + 4 - uly) / 4)};
        AdjustVIewportOrScissor(&r);
        mRapi->ClearDepthRegion(r.x, r.y, int(r.width), int(r.height));
    }
    // A replay keeps the recorded frame's depth record: its clears are in it already.
    if (!mFbActive && gZp2VtxSnap != 2)
        Zp2DepthAddClear(kZp2DepthRectClear, 1.0f, ulx / 4.0f, uly / 4.0f, (lrx + 4) / 4.0f, (lry + 4) / 4.0f);
}

namespace {
constexpr uint8_t kClamp = 2;

// Loads a background's whole image through tile 7 and describes it as tile 0
// for the rectangle. False for an image named as a kit resource: the kit's
// archives hold no textures, so it never loads and the name itself must not
// be read as texels.
bool LoadBackground(Rdp& rdp, const F3DuObjBg& bg, bool copy) {
    if (gfx_check_image_signature(static_cast<const char*>(bg.imagePtr))) return false;
    RdpState& st = rdp.mState;
    const uint8_t siz = copy ? 2 : bg.imageSiz;
    st.texture_to_load = TextureToLoad{};
    st.texture_to_load.addr = static_cast<const uint8_t*>(bg.imagePtr);
    st.texture_to_load.siz = siz;
    // bg.imageW is in quarter texels. Copy mode leaves the width at 0 and loads the image as one
    // run of 16-bit texels.
    st.texture_to_load.width = copy ? 0 : bg.imageW / 4u;
    TileDescriptor& load = st.texture_tile[7];
    load.fmt = copy ? 0 : bg.imageFmt;
    load.siz = siz;
    load.cms = load.cmt = kClamp;
    load.shifts = load.shiftt = 0;
    load.line_size_bytes = 0;
    load.tmem = 0;
    load.tmem_index = 0;
    st.textures_changed[0] = st.textures_changed[1] = true;
    // Both sizes carry two fraction bits, so their product over 16 is the texel count, and the
    // argument is the last texel's index: 1280 by 960 gives 76799, for 320 by 240.
    rdp.GfxDpLoadBlock(7, 0, 0, uint32_t(bg.imageH) * bg.imageW / 16 - 1, 0);
    // Tile 0 shares TMEM address and index 0 with the load tile, so it samples what was just
    // loaded.
    TileDescriptor& t = st.texture_tile[0];
    t.palette = uint8_t(bg.imagePal);
    t.fmt = bg.imageFmt;
    t.siz = siz;
    if (copy) {
        // Four 16-bit texels fill one 8-byte word: an imageW of 1280, 320 texels, gives 640 bytes.
        t.line_size_bytes = uint32_t(bg.imageW / 16) * 8;
    } else {
        // The bytes of a row from image x on, in whole TMEM words; a 32-bit
        // row takes 16-bit room in each TMEM half.
        const int32_t texels = int32_t(bg.imageW / 4) - int32_t(bg.imageX / 4);
        const int32_t bytes = siz == 0 ? texels / 2 : siz == 1 ? texels : texels * 2;
        // Rounds up to a multiple of 8: 100 four-bit texels take 50 bytes and get 56.
        t.line_size_bytes = uint32_t(bytes + 7) & ~7u;
    }
    t.cms = t.cmt = kClamp;
    t.shifts = t.shiftt = 0;
    t.masks = t.maskt = 0;
    t.tmem = 0;
    t.tmem_index = 0;
    t.uls = t.ult = 0;
    t.lrs = bg.imageW;
    t.lrt = bg.imageH;
    st.textures_changed[0] = st.textures_changed[1] = true;
    return true;
}

// The first s of a background row: from its right end when mirrored.
int16_t BackgroundS(const F3DuObjBg& bg) {
    // Quarter texels times 8 are the 1/32 texels that the rectangle takes.
    return int16_t(8 * (bg.imageFlip == 1 ? bg.imageW - bg.imageX : bg.imageX));
}
}  // namespace

void Interpreter::Gfxs2dexBgCopy(const F3DuObjBg* bg) {
    if (!LoadBackground(mRdp, *bg, true)) return;
    // The corner is the last pixel, and the step of 4096 is four texels. GfxDpTextureRectangle
    // corrects both when the cycle type is copy. A mirrored row starts at its right end and steps
    // backwards.
    GfxDpTextureRectangle(bg->frameX, bg->frameY, bg->frameX + bg->imageW - 4, bg->frameY + bg->imageH - 4, 0,
                          BackgroundS(*bg), int16_t(8 * bg->imageY), bg->imageFlip == 1 ? -4096 : 4096, 1024, false);
}

void Interpreter::Gfxs2dexBg1cyc(const F3DuObjBg* bg) {
    if (!LoadBackground(mRdp, *bg, false)) return;
    // The frame's size stands where the lower-right corner belongs: right for a frame at the origin.
    GfxDpTextureRectangle(bg->frameX, bg->frameY, bg->frameW, bg->frameH, 0, BackgroundS(*bg),
                          int16_t(8 * bg->imageY), bg->imageFlip == 1 ? -1024 : 1024, 1024, false);
}

void Interpreter::Gfxs2dexRecyCopy(const F3DuObjSprite* sprite) {
    // A zero scale would make the rectangle endless.
    if (sprite->scaleW == 0 || sprite->scaleH == 0) return;
    const TileDescriptor& t0 = mRdp.mState.texture_tile[0];
    // imageW has 5 fraction bits and a scale of 1024 is one texel per pixel. An imageW of 2048 at
    // scaleW 512 covers 128 pixels; with objX 40, pixel 10, the right edge is 138 * 4 = 552.
    const int32_t lrx = int32_t((sprite->imageW >> 5) / (sprite->scaleW / 1024.0f) + (sprite->objX >> 2)) * 4;
    const int32_t lry = int32_t((sprite->imageH >> 5) / (sprite->scaleH / 1024.0f) + (sprite->objY >> 2)) * 4;
    // The position drops its fraction of a pixel, s and t start at tile 0's own origin, and the
    // scales serve directly as texel steps.
    GfxDpTextureRectangle(sprite->objX & ~3, sprite->objY & ~3, lrx, lry, 0, int16_t(int32_t(t0.uls) * 8),
                          int16_t(int32_t(t0.ult) * 8), int16_t(sprite->scaleW), int16_t(sprite->scaleH), false);
}

}  // namespace Fast
