// The platform kit's own extension commands. The game never emits them; its
// lists are converted data, so a stray word can look like one. The kit's
// archives hold no texture, vertex, matrix, list or data resources: every
// lookup by hash or path finds nothing and the command takes its not-found path.
#include <algorithm>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "portkit/core/resource_manager.h"
#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/interpreter/frame_lines.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"

namespace Fast {

namespace {

// Handlers run with an interpreter current; each one reads and changes that shared object, so
// state set by one command is what the next one sees.
Interpreter& In() { return *Interpreter::Current(); }

// Must equal the length of Ship::kResourceSignature, since PathOf both compares and skips by this
// count.
constexpr size_t kSignatureLength = 7;  // "__OTR__"

// Widening before the shift keeps the high half: words 0x1 and 0x2 give 0x0000000100000002.
uint64_t Hash(const F3DGfx* next) { return uint64_t(next->w0) << 32 | next->w1; }

// Without a resource manager the answer is null too, so callers have one not-found case to handle.
std::shared_ptr<Ship::IResource> ByHash(uint64_t hash) {
    Ship::ResourceManager* rm = GfxResourceManager();
    return rm ? rm->LoadResource(hash) : nullptr;
}

// The path of a resource name.
std::string PathOf(const char* name) {
    // "__OTR__maps/a" becomes "maps/a"; a name without the signature is kept whole.
    if (std::strncmp(name, Ship::kResourceSignature, kSignatureLength) == 0) name += kSignatureLength;
    return name;
}

// w1 is a host address of a zero-terminated name, used as it stands and not resolved through the
// segments.
std::shared_ptr<Ship::IResource> ByPath(uint32_t w1) {
    Ship::ResourceManager* rm = GfxResourceManager();
    return rm ? rm->LoadResource(PathOf(reinterpret_cast<const char*>(uintptr_t(w1)))) : nullptr;
}

// Shifting left drops the top byte, and shifting back as a signed value copies bit 23 upwards:
// 0x05FFFFFC gives -4, 0x05000010 gives 16.
int32_t Signed24(uint32_t w) { return int32_t(w << 8) >> 8; }

bool PushFlag(const F3DGfx* c) { return (c->w0 >> 16) & 1; }

}  // namespace

// The hash fills the second command. *cmd is left on that last command, not past it, as in the
// other handlers that take more than one.
bool GfxSetTImgOtrHashHandler(F3DGfx** cmd) {
    if (!ByHash(Hash(*cmd + 1))) FrameLog(spdlog::level::err, "G_SETTIMG_OTR_HASH: Texture is null");
    *cmd += 1;
    return false;
}

// Flushing comes first because pending triangles belong to the target being left. Id 0 selects
// framebuffer 0, scaled by current over native height: 720 over 240 gives 3.0. Other ids draw at
// scale 1.
bool GfxSetFbHandler(F3DGfx** cmd) {
    Interpreter& in = In();
    in.Flush();
    const uint32_t id = (*cmd)->w1;
    if (id == 0) {
        in.mRapi->StartDrawToFramebuffer(0, float(in.mCurDimensions.height) / float(in.mNativeDimensions.height));
        in.mFbActive = false;
        return false;
    }
    in.mRapi->StartDrawToFramebuffer(int(id), 1.0f);
    in.mRapi->ClearFramebuffer(false, true);
    const auto found = in.mFrameBuffers.find(int(id));
    // Null means the id has no entry in mFrameBuffers, although drawing to it has already started.
    // The id 0 path leaves this pointer as it was, so mFbActive tells whether it counts.
    in.mActiveFrameBuffer = found == in.mFrameBuffers.end() ? nullptr : &found->second;
    in.mFbActive = true;
    return false;
}

// Returns to the game's own framebuffer, or to framebuffer 0 when the game draws straight to the
// window.
bool GfxResetFbHandler(F3DGfx**) {
    Interpreter& in = In();
    in.Flush();
    in.mFbActive = false;
    in.mRapi->StartDrawToFramebuffer(in.mRendersToFb ? in.mGameFb : 0,
                                     float(in.mCurDimensions.height) / float(in.mNativeDimensions.height));
    // The recorded viewport and scissor were applied to the other target, so they are forgotten
    // and marked as changed to have them applied afresh.
    in.mRdp.mState.viewport_or_scissor_changed = true;
    in.mApplied.viewport = in.mApplied.scissor = XYWidthHeight{};
    in.mApplied.haveViewport = in.mApplied.haveScissor = false;
    return false;
}

// Binds a framebuffer as the texture. Both changed flags are cleared afterwards, or the next draw
// would take its textures from the tiles again and replace the binding.
bool GfxSetTImgFbHandler(F3DGfx** cmd) {
    Interpreter& in = In();
    in.Flush();
    in.mRapi->SelectTextureFb(int((*cmd)->w1));
    in.mRdp.mState.textures_changed[0] = in.mRdp.mState.textures_changed[1] = false;
    return false;
}

bool GfxVtxOtrFilePathHandler(F3DGfx** cmd) {
    ByPath((*cmd)->w1);
    *cmd += 1;
    return false;
}

// The path is in w1 itself, so unlike the hash form there is no second command to consume.
bool GfxSetTImgOtrFilePathHandler(F3DGfx** cmd) {
    if (!ByPath((*cmd)->w1)) FrameLog(spdlog::level::err, "G_SETTIMG_OTR_FILEPATH: Texture is null");
    return false;
}

// The three vertex indices are plain bytes: w0 0x26000003 with w1 0x00040005 draws vertices 3, 4
// and 5.
bool GfxTri1OtrHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    In().GfxSpTri1(uint8_t(c->w0), uint8_t(c->w1 >> 16), uint8_t(c->w1), false);
    return false;
}

bool GfxDlOtrFilePathHandler(F3DGfx** cmd) {
    ByPath((*cmd)->w1);
    return false;
}

// Pushes the directory part of the path: "maps/a/b" pushes "maps/a". A name with no separator is
// pushed whole.
bool GfxPushCdHandler(F3DGfx** cmd) {
    const std::string path = PathOf(reinterpret_cast<const char*>(uintptr_t((*cmd)->w1)));
    const size_t cut = path.find_last_of("/\\");
    In().mCurrentDirectories.push_back(cut == std::string::npos ? path : path.substr(0, cut));
    return false;
}

bool GfxMtxOtrFilePathHandler(F3DGfx** cmd) {
    ByPath((*cmd)->w1);
    return false;
}

// With the push flag, w1 is a list address and no hash follows. The jump replaces the position at
// the same level, so nothing is stacked to come back to.
bool GfxDlOtrHashHandler(F3DGfx** cmd) {
    if (PushFlag(*cmd)) return GfxEnterList(cmd, In().SegAddr((*cmd)->w1), ListEntry::kJump);
    ByHash(Hash(*cmd + 1));
    *cmd += 1;
    return false;
}

bool GfxVtxOtrHashHandler(F3DGfx** cmd) {
    F3DGfx* c = *cmd;
    *cmd += 1;
    // A small w1 is an offset into a vertex resource.
    if (c->w1 < 0x100000) {
        ByHash(Hash(c + 1));
        return false;
    }
    // *cmd already stands on the second command, so the vertex handler gets its own pointer to the
    // first one; whatever it does to that pointer leaves *cmd alone.
    F3DGfx* at = c;
    return GfxVtxHandler(&at);
}

// The flag lasts until GfxEndDlHandler clears it at the next end of a list. The second command is
// skipped unread.
bool GfxMarkerHandler(F3DGfx** cmd) {
    In().mMarkerOn = true;
    *cmd += 1;
    return false;
}

// A zero address empties the whole texture cache; another value drops what is cached for that host
// address.
bool GfxInvalTexCacheHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    if (w1 == 0) In().TextureCacheClear();
    else In().TextureCacheDelete(reinterpret_cast<const uint8_t*>(uintptr_t(w1)));
    return false;
}

// Compares w1, as a signed whole number, with the z of the vertex named by w0's low byte: 500
// against a z of 480 counts as nearer. The index test must stay in front, since it keeps the array
// from being read out of range.
bool GfxBranchZOtrHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    Interpreter& in = In();
    *cmd += 1;
    const uint32_t vertex = c->w0 & 0xFF;
    // Past the loaded vertices there is no depth to compare with.
    const bool nearer = vertex < kMaxVertices && float(int32_t(c->w1)) >= in.mRsp.loaded_vertices[vertex].z;
    // Bit 0x2 of the extra geometry mode takes the branch whatever the depth. The second command
    // is consumed either way.
    if (nearer || (in.mRsp.extra_geometry_mode & 0x2)) ByHash(Hash(c + 1));
    return false;
}

bool GfxMtxOtrHandler(F3DGfx** cmd) {
    ByHash(Hash(*cmd + 1));
    *cmd += 1;
    return false;
}

// Three commands: the second holds the first corner, the first holds the opposite one, and the
// third packs four signed 16-bit texture values. Coordinates have 24 signed bits, so they go below
// zero without the unwrapping that the 12-bit form needs; the tile sits above them in bits 24 to
// 26 of w1.
bool GfxTexRectWideHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    In().GfxDpTextureRectangle(Signed24(c[1].w0), Signed24(c[1].w1), Signed24(c->w0), Signed24(c->w1),
                               uint8_t((c->w1 >> 24) & 7), int16_t(c[2].w0 >> 16), int16_t(c[2].w0),
                               int16_t(c[2].w1 >> 16), int16_t(c[2].w1), false);
    *cmd += 2;
    return false;
}

// The corners are laid out as in GfxTexRectWideHandler, with the second command's passed first.
bool GfxFillWideRectHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    In().GfxDpFillRectangle(Signed24(c[1].w0), Signed24(c[1].w1), Signed24(c->w0), Signed24(c->w1));
    *cmd += 1;
    return false;
}

// Switches the effect alone; its colour comes from GfxSetIntensityHandler.
bool GfxSetGrayscaleHandler(F3DGfx** cmd) {
    In().mRdp.mState.grayscale = (*cmd)->w1 != 0;
    return false;
}

// The first argument is the complement of w0's low 24 bits, so its top byte is all ones: 0xFFFFFD
// gives 0xFF000002. w1 is passed whole.
bool GfxExtraGeometryModeHandler(F3DGfx** cmd) {
    In().GfxSpExtraGeometryMode(~((*cmd)->w0 & 0x00FFFFFF), (*cmd)->w1);
    return false;
}

// Copies one framebuffer into another. w1 may point to a byte that records that the copy was made;
// a null w1 means no record is kept. Flushing first puts the pending triangles into the source
// picture.
bool GfxCopyFbHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    Interpreter& in = In();
    in.Flush();
    auto* copied = reinterpret_cast<uint8_t*>(uintptr_t(c->w1));
    // The flag is written, so it must lie in known memory, and never in the scratch area.
    if (copied && (!InKnownMemory(copied, 1) || InScratch(copied))) {
        WarnNoMemory(AddrKind::kMemory, c->w1);
        copied = nullptr;
    }
    // With bit 22 set, a nonzero byte means the copy exists already; clearing the byte asks for a
    // new one. When the address was refused, the copy is made each time.
    if ((c->w0 & (1u << 22)) && copied && *copied) return false;
    // Eleven bits each: 0x1005 means source 5 and destination 2.
    const int source = int(c->w0 & 0x7FF), destination = int((c->w0 >> 11) & 0x7FF);
    const int w = int(in.mCurDimensions.width), h = int(in.mCurDimensions.height);
    // Source 0 is the game picture: the game framebuffer, or the game's part of the window.
    int from = source, x = 0, y = 0;
    if (source == 0 && in.mRendersToFb) {
        from = in.mGameFb;
    } else if (source == 0) {
        x = in.mGameWindowViewport.x;
        y = in.mGameWindowViewport.y;
    }
    // Only the source is offset: a game viewport at x 100 and 1280 wide is read from 100 to 1380
    // and written from 0 to 1280.
    in.mRapi->CopyFramebuffer(destination, from, x, y, x + w, y + h, 0, 0, w, h);
    if (copied) *copied = 1;
    return false;
}

// Five words give ten signed halves, the high half first: 0x0010FFFF becomes 16 and -1.
bool GfxImageRectHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint32_t words[5] = {c->w1, c[1].w0, c[1].w1, c[2].w0, c[2].w1};
    int16_t v[10];
    for (int i = 0; i < 5; ++i) {
        v[2 * i] = int16_t(words[i] >> 16);
        v[2 * i + 1] = int16_t(words[i]);
    }
    In().GfxDpImageRectangle(int32_t(c->w0 & 7), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    *cmd += 2;
    return false;
}

bool GfxDlIndexHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    // The top byte stays the segment and the low 24 bits count eight-byte commands: 0x08000003
    // becomes 0x08000018. An index must stay below 0x200000, or the product reaches into the
    // segment byte.
    void* target = In().SegAddr((w1 >> 24) << 24 | (w1 & 0xFFFFFF) * 8);
    return GfxEnterList(cmd, target, PushFlag(*cmd) ? ListEntry::kBranch : ListEntry::kCall);
}

// Reads a framebuffer back into memory as 16-bit pixels, flushing first so that pending triangles
// are in the picture.
bool GfxReadFbHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    Interpreter& in = In();
    in.Flush();
    auto* pixels = reinterpret_cast<uint16_t*>(uintptr_t(c->w1));
    // 0x00F00140 means 320 wide and 240 high, which makes 153600 bytes to check.
    const uint32_t width = c[1].w1 & 0xFFFF, height = c[1].w1 >> 16;
    *cmd += 1;
    // The pixels are written: all of them must land in known memory outside the scratch area.
    const size_t bytes = size_t(width) * height * sizeof(uint16_t);
    if (pixels && (!InKnownMemory(pixels, bytes) || InScratch(pixels))) {
        WarnNoMemory(AddrKind::kMemory, c->w1);
        return false;
    }
    in.mRapi->ReadFramebufferToCPU(int(c->w0 & 0xFF), width, height, pixels);
    // Bit 8 asks for the bytes of each pixel to be swapped: 0x1234 becomes 0x3412.
    if ((c->w0 & 0x100) && pixels)
        for (size_t i = 0; i < size_t(width) * height; ++i) pixels[i] = uint16_t(pixels[i] << 8 | pixels[i] >> 8);
    return false;
}

// w1 names the texture; the second command holds the mask and the replacement. It is consumed
// before the checks, so every way out leaves the position the same.
bool GfxRegBlendedTexHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    Interpreter& in = In();
    in.Flush();
    *cmd += 1;
    const char* name = reinterpret_cast<const char*>(uintptr_t(c->w1));
    if (!gfx_check_image_signature(name)) {
        FrameLog(spdlog::level::err,
                 "OTR_G_REGBLENDEDTEX: Texture is not a valid OTR resource name, unable to register blended texture");
        return false;
    }
    const std::string path = PathOf(name);
    // A zero mask address is the request to unregister.
    if (c[1].w0 == 0) {
        in.UnregisterBlendedTexture(path);
        return false;
    }
    const auto* replacement = reinterpret_cast<const uint8_t*>(uintptr_t(c[1].w1));
    // A replacement named as a resource would be its image; none loads.
    if (gfx_check_image_signature(reinterpret_cast<const char*>(replacement))) {
        ByPath(c[1].w1);
        replacement = nullptr;
    }
    in.RegisterBlendedTexture(path, reinterpret_cast<const uint8_t*>(uintptr_t(c[1].w0)), replacement);
    return false;
}

// Four bytes from the top down: 0x80FF00FF passes 128, 255, 0 and 255.
bool GfxSetIntensityHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    In().mRdp.GfxDpSetGrayscaleColor(uint8_t(w1 >> 24), uint8_t(w1 >> 16), uint8_t(w1 >> 8), uint8_t(w1));
    return false;
}

bool GfxMoveMemHashHandler(F3DGfx** cmd) {
    ByHash(Hash(*cmd + 1));
    *cmd += 1;
    return false;
}

// Unlike the other names, this one goes through the segments. The stack holds ids, which
// gfx_get_shader turns back into paths.
bool GfxPushShaderHandler(F3DGfx** cmd) {
    Interpreter& in = In();
    const char* name = static_cast<const char*>(in.SegAddr((*cmd)->w1));
    if (!gfx_check_image_signature(name)) {
        FrameLog(spdlog::level::err,
                 "G_PUSH_SHADER: Shader is not a valid OTR resource name, unable to register push shader");
        return false;
    }
    const std::string path = PathOf(name);
    // Searched by path so that a repeated push reuses its id: pushing a, b and a again stacks n,
    // n+1 and n.
    const auto known = std::find_if(in.mShaderRegistry.begin(), in.mShaderRegistry.end(),
                                    [&](const auto& entry) { return entry.second == path; });
    uint64_t id;
    if (known != in.mShaderRegistry.end()) {
        id = known->first;
    } else {
        id = in.mNextShaderId++;
        in.mShaderRegistry[id] = path;
    }
    in.mShaderStack.push_back(id);
    return false;
}

bool GfxPopShaderHandler(F3DGfx**) {
    std::vector<uint64_t>& stack = In().mShaderStack;
    // A pop without a matching push is ignored.
    if (!stack.empty()) stack.pop_back();
    return false;
}

bool GfxLoadBlockWideHandler(F3DGfx** cmd) {
    // The whole of w1 is the load's end, where GfxLoadBlockHandler has 12 bits for it. Both start
    // offsets and the last argument are zero.
    In().mRdp.GfxDpLoadBlock(uint8_t((*cmd)->w0 & 7), 0, 0, (*cmd)->w1, 0);
    *cmd += 1;
    return false;
}

void Interpreter::RegisterBlendedTexture(const std::string& name, const uint8_t* mask, const uint8_t* replacement) {
    // Keyed by the path without its signature; registering the same name again replaces the entry.
    mRdp.mBlendedTextures[name] = {mask, replacement};
}

void Interpreter::UnregisterBlendedTexture(const std::string& name) { mRdp.mBlendedTextures.erase(name); }

}  // namespace Fast

// Negative ids are turned away before the widening, which would make them huge. The returned text
// belongs to the registry entry and lasts no longer than that does.
extern "C" const char* gfx_get_shader(int16_t id) {
    Fast::Interpreter* in = Fast::Interpreter::Current();
    if (!in || id < 0) return nullptr;
    const auto found = in->mShaderRegistry.find(uint64_t(id));
    return found == in->mShaderRegistry.end() ? nullptr : found->second.c_str();
}
