// The frame around the display-list step: initialisation, frame start and
// end, the plain, record and replay runs, off-screen frame buffers and the
// pixel-depth queries.
#include "renderer/interpreter/frame_run.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>

#include "portkit/core/console_variable.h"
#include "renderer/depth_record.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

// The flattened commands of a recording run, one list per record slot. Run empties and fills the
// slot's list while recording and walks it on a replay.
std::vector<F3DGfx> sZp2RecordedSlot[2];

namespace {

// Clears the lowest bit, so 1 becomes 0; callers that divide by the result raise it to 1 first.
uint32_t Even(uint32_t n) { return n & ~1u; }

// requested x current / native, the native side made even and at least 1.
uint32_t Scaled(uint32_t requested, uint32_t current, uint32_t native) {
    // For example, 65 requested at a current size of 1000 over a native 321 gives 65 x 1000 / 320
    // = 203.125, so 203. The product is taken in double and cannot overflow 32 bits.
    const uint32_t n = std::max(1u, Even(native));
    return std::max(1u, uint32_t(std::lround(double(requested) * current / n)));
}

// False only for a recording run without sZp2RecFull: Run then still steps through every command
// but leaves out the renderer's frame start, the clear, the final flush and EndDrawing.
bool DrawingRun() { return gZp2VtxSnap != 1 || sZp2RecFull; }

bool Recorded(uint8_t opcode) {
    // List structure is flattened away; a replay runs the recording straight through.
    switch (opcode) {
        // Because 0xDF is dropped here, Run has to put one back at the end of a recording before
        // replaying it.
        case 0xDE:
        case 0xDF:
        case 0x03:
        case 0x04:
        case 0xDD: return false;
        default: return true;
    }
}

}  // namespace

void Interpreter::Init(GfxWindowBackend* window, GfxRenderingAPI* api, const char* title, bool startFullscreen,
                       uint32_t width, uint32_t height, int32_t posX, int32_t posY,
                       std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                       std::shared_ptr<Ship::ResourceManager> resources) {
    mWapi = window;
    mRapi = api;
    mResourceManager = std::move(resources);
    GfxSetResourceManager(mResourceManager);
    mConsoleVariables = std::move(consoleVariables);
    // The window takes the renderer's name before the renderer's own Init has run, so GetName must
    // work on an uninitialised API. The framebuffers below are created only after both are up.
    mWapi->Init(title, mRapi->GetName(), startFullscreen, width, height, posX, posY);
    mRapi->Init();
    mRapi->UpdateFramebufferParameters(0, width, height, 1, false, true, true, true);
    // Without console variables the game renders at window size with one sample; a configured
    // sample count below 1 is raised to 1.
    mCurDimensions.resolution_multiplier =
        mConsoleVariables ? mConsoleVariables->GetFloat("gInternalResolution", 1.0f) : 1.0f;
    mMsaaLevel = uint32_t(std::max(1, mConsoleVariables ? mConsoleVariables->GetInteger("gMSAAValue", 1) : 1));
    mCurDimensions.width = width;
    mCurDimensions.height = height;
    mWindowWidth = width;
    mWindowHeight = height;
    mGameWindowViewport = {0, 0, width, height};
    mGameFb = mRapi->CreateFramebuffer();
    mGameFbResolved = mRapi->CreateFramebuffer();
    mNativeDimensions = {320, 240};
    std::fill(std::begin(mSegmentPointers), std::end(mSegmentPointers), 0);
    TexUploadBuffer();
    ucode_handler_index = ucode_f3dex2;
    mTextureCache.map.reserve(kTextureCacheSize);
}

void Interpreter::Destroy() {
    // The length has to match the mapping, four bytes for each texel of a square. The cast comes
    // first so that the product is formed in size_t and not in the side's narrower type.
    if (mTexUploadBuffer) munmap(mTexUploadBuffer, size_t(mTexUploadSide) * mTexUploadSide * 4);
    mTexUploadBuffer = nullptr;
    if (mWapi) mWapi->Destroy();
    mWapi = nullptr;
    // The textures went with the window's context: forget them without deleting.
    mTextureCache.map.clear();
    mTextureCache.lru.clear();
    mTextureCache.free_texture_ids.clear();
    for (TextureCacheNode*& s : mRenderingTextures) s = nullptr;
    mRdp.mState.texture_to_load.raw_tex_metadata.resource.reset();
    for (LoadedTexture& t : mRdp.mState.loaded_texture) t.raw_tex_metadata.resource.reset();
}

// Puts the signal processor state back to its defaults before a run. The look-at directions must
// be set before CalculateNormalDir, which derives the coefficients from them: the first points
// along y and the second along x.
void Interpreter::SpReset() {
    mShaderStack.clear();
    RspState& rsp = mRsp;
    rsp.modelview_matrix_stack_size = 1;
    rsp.current_num_lights = 2;
    rsp.lights_changed = true;
    rsp.lookat[0] = {};
    rsp.lookat[1] = {};
    rsp.lookat[0].dir[1] = 127;
    rsp.lookat[1].dir[0] = 127;
    CalculateNormalDir(&rsp.lookat[0], rsp.current_lookat_coeffs[0]);
    CalculateNormalDir(&rsp.lookat[1], rsp.current_lookat_coeffs[1]);
}

// Derives the render size from the window: 1280x720 with a multiplier of 1.5 gives 1920x1080. Each
// side stays at least 1, so a window reported as 0 high cannot cause a division by zero in the
// aspect.
void Interpreter::CalculateGameViewport() {
    mWapi->GetDimensions(&mWindowWidth, &mWindowHeight, &mWindowX, &mWindowY);
    mGameWindowViewport = {0, 0, mWindowWidth, mWindowHeight};
    const float m = mCurDimensions.resolution_multiplier;
    mCurDimensions.width = std::max(1u, uint32_t(std::lround(mGameWindowViewport.width * m)));
    mCurDimensions.height = std::max(1u, uint32_t(std::lround(mGameWindowViewport.height * m)));
}

// Settles the sizes and the render target that Run, EndDrawing and the depth queries read later,
// so it has to come before Run in each frame.
void Interpreter::StartFrame() {
    MarkTriangleStateStale();
    CalculateGameViewport();
    if (mCurDimensions.height == 0) mCurDimensions.height = 1;
    mCurDimensions.aspect = float(mCurDimensions.width) / float(mCurDimensions.height);
    gZp2ScreenAspect.store(mCurDimensions.aspect, std::memory_order_relaxed);

    // Off-screen buffers follow the ratio of render size to native size, so they are recomputed
    // only when one of the two changed, and reallocated only when the rounded result differs.
    if (mCurDimensions.width != mPrevDimensions.width || mCurDimensions.height != mPrevDimensions.height ||
        mNativeDimensions.width != mPrevNativeDimensions.width ||
        mNativeDimensions.height != mPrevNativeDimensions.height) {
        for (auto& [id, fb] : mFrameBuffers) {
            if (!fb.resize) continue;
            const uint32_t w = Scaled(fb.requested_width, mCurDimensions.width, fb.native_width);
            const uint32_t h = Scaled(fb.requested_height, mCurDimensions.height, fb.native_height);
            if (w == fb.current_width && h == fb.current_height) continue;
            mRapi->UpdateFramebufferParameters(id, w, h, 1, true, true, true, true);
            fb.current_width = w;
            fb.current_height = h;
        }
        mPrevDimensions = mCurDimensions;
        mPrevNativeDimensions = mNativeDimensions;
    }

    // Three cases follow. A render size unlike the window's draws into mGameFb at render size; an
    // equal size without multisampling draws straight to framebuffer 0; an equal size with
    // multisampling draws into mGameFb at window size and is resolved later.
    const bool sameSize = ViewportMatchesRendererResolution();
    if (!sameSize) {
        mRendersToFb = true;
        mRapi->UpdateFramebufferParameters(mGameFb, mCurDimensions.width, mCurDimensions.height, mMsaaLevel, true,
                                           true, true, true);
    } else if (mMsaaLevel < 2) {
        mRendersToFb = false;
        mFbActive = false;
        return;
    } else {
        mRendersToFb = true;
        mRapi->UpdateFramebufferParameters(mGameFb, mWindowWidth, mWindowHeight, mMsaaLevel, false, true, true, true);
    }
    // The second buffer is needed only when a multisampled picture must end up as a texture, since
    // EndDrawing resolves an equal-sized one straight into framebuffer 0.
    if (mMsaaLevel >= 2 && !sameSize)
        mRapi->UpdateFramebufferParameters(mGameFbResolved, mCurDimensions.width, mCurDimensions.height, 1, false,
                                           false, false, false);
    mFbActive = false;
}

// Resets the per-run state, picks the list to walk, steps it until the stack is empty and then
// closes the picture. gZp2VtxSnap chooses the mode: 1 also records the commands into the current
// slot, 2 replays that slot, and other values simply run the list given.
void Interpreter::Run(const F3DGfx* commands, const MtxReplacements& replacements) {
    const int s = RecordSlot();
    const bool record = gZp2VtxSnap == 1, replay = gZp2VtxSnap == 2, drawing = DrawingRun();
    MarkTriangleStateStale();
    mApplied.havePrimDepth = false;
    SpReset();
    sZp2VtxNext = 0;
    sZp2MtxNext = 0;
    if (record) {
        sZp2VtxPoolSlot[s].clear();
        sZp2VtxLoadsSlot[s].clear();
        sZp2MtxCopiesSlot[s].clear();
        sZp2HashMemo[s & 1].clear();
    }
    Zp2RunStartDiagnostics();
    // Depth answers belong to the previous picture, so they go before the new one is drawn; a
    // point prepared before this call is dropped as well.
    mPendingDepth.clear();
    mDepthCache.clear();
    // Only the address is kept, so the replacements must stay alive for as long as commands are
    // being stepped.
    mMtxReplacements = &replacements;
    // A replay draws the recorded frame, whose depth record stays the one to answer.
    if (!replay) Zp2DepthReset();

    RdpState& rdp = mRdp.mState;
    if (drawing) {
        mRapi->UpdateFramebufferParameters(0, mWindowWidth, mWindowHeight, 1, false, true, true, !mRendersToFb);
        mRapi->StartFrame();
        mRapi->StartDrawToFramebuffer(mRendersToFb ? mGameFb : 0,
                                      float(mCurDimensions.height) / float(mNativeDimensions.height));
        mRapi->ClearFramebuffer(true, true);
    } else {
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    }
    rdp.viewport_or_scissor_changed = true;
    rdp.viewport = {};
    rdp.scissor = {};

    BeginListFrame();
    std::vector<F3DGfx>& recording = sZp2RecordedSlot[s];
    // A replay of a slot that holds nothing falls back to the caller's list.
    if (replay && !recording.empty()) {
        // The check on the last command keeps a second replay of the same slot from adding another
        // end. The push must come before data() is taken, because it can move the vector's
        // storage.
        if ((recording.back().w0 >> 24) != 0xDF) recording.push_back({0xDF000000u, 0});
        SetRunList(recording.data(), recording.size() * sizeof(F3DGfx));
        g_exec_stack.start(recording.data());
    } else {
        if (record) recording.clear();
        g_exec_stack.start(const_cast<F3DGfx*>(commands));
    }

    GfxDebugger::Path path;
    while (!g_exec_stack.empty()) {
        if (mDebugger && mDebugger->IsDebugging()) {
            const auto calls = g_exec_stack.callPath();
            // A break point is matched on the whole chain of calling commands plus the current
            // one, so the same list reached through another caller does not match.
            path.assign(calls.begin(), calls.end());
            path.push_back(g_exec_stack.currCmd());
            if (mDebugger->HasBreakPoint(path)) {
                if (mFbActive) {
                    mFbActive = false;
                    mRapi->StartDrawToFramebuffer(mRendersToFb ? mGameFb : 0, 1.0f);
                }
                // Emptying the stack ends the walk before the matched command executes. stop
                // leaves the marker records alone, so the ones open at this point can still be
                // read afterwards.
                g_exec_stack.stop();
                break;
            }
        }
        if (!record) {
            gfx_step_one();
            continue;
        }
        // Position, opcode and depth are read before the step, because the step moves the position
        // and may push or pop lists.
        F3DGfx* p = g_exec_stack.currCmd();
        // The step ends a list with no memory before its words are read.
        if (!InKnownMemory(p, sizeof(F3DGfx))) {
            gfx_step_one();
            continue;
        }
        const uint8_t opcode = uint8_t(p->w0 >> 24);
        const size_t depth = g_exec_stack.commands().size();
        gfx_step_one();
        if (!Recorded(opcode)) continue;
        if (!g_exec_stack.empty() && g_exec_stack.commands().size() == depth) {
            const F3DGfx* q = g_exec_stack.currCmd();
            // A command may take up several entries. If the depth is unchanged and the position
            // moved from p to p + 3, all three entries are stored, so the replay finds the
            // operands in place. A larger or backward move is no operand run, and only the command
            // itself is kept.
            if (q > p && q - p <= 4) {
                recording.insert(recording.end(), static_cast<const F3DGfx*>(p), q);
                continue;
            }
        }
        recording.push_back(*p);
    }
    // The recording's range is withdrawn once the walk is over, as a later recording into this
    // slot clears the vector and may move it.
    SetRunList(nullptr, 0);
    EndListFrame();

    if (drawing) {
        // Pending triangles go out first so that the diagnostics see the complete picture.
        // EndDrawing follows them because it can switch to framebuffer 0 and clear it.
        Flush();
        Zp2RunEndDiagnostics(*this);
        // Zero stands for no separate game texture; EndDrawing replaces it only where the picture
        // ends up in a texture.
        mGameFbTexture = 0;
        mCurrentDirectories.clear();
        EndDrawing();
    } else {
        // Marks both textures again, since the commands just stepped may have changed the flags
        // set before the walk.
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
        mCurrentDirectories.clear();
    }
}

// Completes the choice made in StartFrame. Without multisampling mGameFb's own texture is handed
// on; with it, the picture is resolved into framebuffer 0 at equal size, or else into
// mGameFbResolved, whose texture is handed on.
void Interpreter::EndDrawing() {
    if (mRendersToFb) {
        mRapi->StartDrawToFramebuffer(0, 1.0f);
        mRapi->ClearFramebuffer(true, true);
        if (mMsaaLevel < 2) {
            mGameFbTexture = mRapi->GetFramebufferTextureId(mGameFb);
        } else if (ViewportMatchesRendererResolution()) {
            mRapi->ResolveMSAAColorBuffer(0, mGameFb);
        } else {
            mRapi->ResolveMSAAColorBuffer(mGameFbResolved, mGameFb);
            mGameFbTexture = mRapi->GetFramebufferTextureId(mGameFbResolved);
        }
    } else if (mFbActive) {
        // A list that drew straight to the window may end with an off-screen buffer still active,
        // so the target returns to framebuffer 0.
        mFbActive = false;
        mRapi->StartDrawToFramebuffer(0, 1.0f);
    }
}

// The order matters: the renderer closes its frame before the swap begins, and FinishRender runs
// between the two halves of the swap.
void Interpreter::EndFrame() {
    mRapi->EndFrame();
    mWapi->SwapBuffersBegin();
    mRapi->FinishRender();
    mWapi->SwapBuffersEnd();
}

// Produces a cleared picture through the same start and end as a drawing run, but steps no
// commands and leaves the recordings and the execution stack untouched.
void Interpreter::RunGuiOnly() {
    SpReset();
    mPendingDepth.clear();
    mDepthCache.clear();
    mRapi->UpdateFramebufferParameters(0, mWindowWidth, mWindowHeight, 1, false, true, true, !mRendersToFb);
    mRapi->StartFrame();
    mRapi->StartDrawToFramebuffer(mRendersToFb ? mGameFb : 0,
                                  float(mCurDimensions.height) / float(mNativeDimensions.height));
    mRapi->ClearFramebuffer(true, true);
    RdpState& rdp = mRdp.mState;
    rdp.viewport_or_scissor_changed = true;
    rdp.viewport = {};
    rdp.scissor = {};
    Flush();
    mGameFbTexture = 0;
    EndDrawing();
}

void Interpreter::GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) {
    mWapi->GetDimensions(width, height, posX, posY);
}
void Interpreter::HandleWindowEvents() { mWapi->HandleEvents(); }
bool Interpreter::IsFrameReady() { return mWapi->IsFrameReady(); }
int Interpreter::GetTargetFps() { return mWapi->GetTargetFps(); }
void Interpreter::SetTargetFps(int fps) { mWapi->SetTargetFps(fps); }
void Interpreter::SetMaxFrameLatency(int frames) { mWapi->SetMaxFrameLatency(frames); }

bool Interpreter::ViewportMatchesRendererResolution() const {
    return mCurDimensions.width == mGameWindowViewport.width && mCurDimensions.height == mGameWindowViewport.height;
}

// Fractions are cut off, so 426.7 becomes 426. Resizable off-screen buffers follow at the next
// StartFrame.
void Interpreter::SetNativeDimensions(float width, float height) {
    mNativeDimensions.width = uint32_t(width);
    mNativeDimensions.height = uint32_t(height);
}

// The render size itself changes only when the next StartFrame recalculates it.
void Interpreter::SetResolutionMultiplier(float multiplier) { mCurDimensions.resolution_multiplier = multiplier; }

void Interpreter::GetCurDimensions(uint32_t* width, uint32_t* height) const {
    if (width) *width = mCurDimensions.width;
    if (height) *height = mCurDimensions.height;
}

// Both the requested and the actual size are stored, because StartFrame scales again from the
// requested one; scaling from the actual size would pile up rounding. With resize 0 the buffer
// keeps exactly the size asked for.
int Interpreter::CreateFrameBuffer(uint32_t width, uint32_t height, uint32_t nativeWidth, uint32_t nativeHeight,
                                   uint8_t resize, bool filter) {
    uint32_t w = width, h = height;
    if (resize) {
        w = Scaled(width, mCurDimensions.width, nativeWidth);
        h = Scaled(height, mCurDimensions.height, nativeHeight);
    }
    const int id = mRapi->CreateFramebuffer();
    mRapi->UpdateFramebufferParameters(id, w, h, 1, true, true, true, true);
    mFrameBuffers[id] = {width, height, w, h, nativeWidth, nativeHeight, resize != 0, filter};
    return id;
}

void Interpreter::SetFrameBuffer(int id, float) {
    const auto found = mFrameBuffers.find(id);
    // An unknown id leaves the current target as it is.
    if (found == mFrameBuffers.end()) return;
    // Triangles batched so far belong to the old target and must be sent before the switch.
    Flush();
    mRapi->StartDrawToFramebuffer(id, float(found->second.current_height) / float(found->second.requested_height));
    mRapi->ClearFramebuffer(false, true);
    mFbActive = true;
    MarkTriangleStateStale();
    mActiveFrameBuffer = &found->second;
}

void Interpreter::ResetFrameBuffer() {
    Flush();
    mRapi->StartDrawToFramebuffer(mRendersToFb ? mGameFb : 0,
                                  float(mCurDimensions.height) / float(mNativeDimensions.height));
    mFbActive = false;
    mActiveFrameBuffer = nullptr;
    MarkTriangleStateStale();
}

void Interpreter::CopyFrameBuffer(int destination, int source, bool copyOnce, bool* copied) {
    // With copyOnce set, a flag that is already true skips the copy. The flag is also set by
    // copies made without copyOnce.
    if (copyOnce && copied && *copied) return;
    Flush();
    int src = source, x0 = 0, y0 = 0;
    // Source 0 means the game's picture, wherever this frame draws it: mGameFb, or the viewport's
    // part of the window.
    if (source == 0) {
        if (mRendersToFb) {
            src = mGameFb;
        } else {
            x0 = mGameWindowViewport.x;
            // Turns a distance from the top into one from the bottom: a window 720 high with a
            // viewport at y 40 and height 600 starts at 80.
            y0 = int(mWindowHeight) - mGameWindowViewport.y - int(mGameWindowViewport.height);
        }
    }
    const int w = int(mCurDimensions.width), h = int(mCurDimensions.height);
    mRapi->CopyFramebuffer(destination, src, x0, y0, x0 + w, y0 + h, 0, 0, w, h);
    if (copied) *copied = true;
}

// Turns native coordinates into pixels of the target being drawn. At 1920x1080 over a native
// 320x240, the point 100, 100 becomes 600, 450.
void Interpreter::AdjustPixelDepthCoordinates(float& x, float& y) const {
    uint32_t w = mCurDimensions.width, h = mCurDimensions.height;
    uint32_t nw = mNativeDimensions.width, nh = mNativeDimensions.height;
    if (mFbActive && mActiveFrameBuffer) {
        w = mActiveFrameBuffer->current_width;
        h = mActiveFrameBuffer->current_height;
        nw = mActiveFrameBuffer->native_width;
        nh = mActiveFrameBuffer->native_height;
    }
    const float ew = float(std::max(1u, Even(nw))), eh = float(std::max(1u, Even(nh)));
    const float n = float(mNativeDimensions.width);
    // The bracket is how far the scaled native width exceeds the render width; taking off half of
    // it keeps the picture centred.
    x = x * float(w) / ew - (n * float(w) / ew - float(mCurDimensions.width)) / 2;
    y = y * float(h) / eh;
    // The viewport's origin counts only where the picture shares the window's layout, so a game
    // buffer of another size gets no offset.
    if (!mRendersToFb || (mMsaaLevel >= 2 && ViewportMatchesRendererResolution())) {
        x += float(mGameWindowViewport.x);
        y += float(mWindowHeight) - float(mGameWindowViewport.height) - float(mGameWindowViewport.y);
    }
}

// Queues a point so that the next uncached GetPixelDepth fetches it in the same read. The adjusted
// coordinates are the key, so the same target must be active in both calls for them to match.
void Interpreter::GetPixelDepthPrepare(float x, float y) {
    AdjustPixelDepthCoordinates(x, y);
    mPendingDepth.emplace(x, y);
}

uint16_t Interpreter::GetPixelDepth(float x, float y) {
    AdjustPixelDepthCoordinates(x, y);
    const PixelPoint point{x, y};
    // An answer is reused until the next run clears the cache, even if more has been drawn since.
    if (const auto cached = mDepthCache.find(point); cached != mDepthCache.end()) return cached->second;
    mPendingDepth.insert(point);
    for (const auto& [p, depth] : mRapi->GetPixelDepth(mRendersToFb ? mGameFb : 0, mPendingDepth))
        mDepthCache[p] = depth;
    mPendingDepth.clear();
    // If the renderer returned no entry for this point, the lookup inserts a zero, which later
    // calls then find in the cache.
    return mDepthCache[point];
}

}  // namespace Fast
