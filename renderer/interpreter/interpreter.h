// The display-list interpreter: the renderer's face. It executes the game's
// display lists straight from game memory on the main thread, one command at
// a time through the opcode tables, translating every address a command
// holds by one rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <set>
#include <unordered_set>
#include <vector>

#include "portkit/fast/frame_runner.h"
#include "portkit/fast/gfx_debugger.h"
#include "portkit/fast/gfx_types.h"
#include "renderer/interpreter/combiner.h"
#include "renderer/interpreter/exec_stack.h"
#include "renderer/interpreter/rdp_state.h"
#include "renderer/interpreter/rsp_state.h"
#include "renderer/depth_record.h"
#include "renderer/interpreter/texture_cache.h"

extern "C" {
// The command being executed, for the crash report; any thread may read it.
extern const void* g_zp2_last_cmd;
// Empties the registered interpreter's combiners and program, then the back end's programs.
void gfx_shader_cache_clear(void);
// Forgets every texture the registered interpreter has cached.
void gfx_texture_cache_clear(void);
// Writes the display-list call stack, innermost first, for the crash report:
// write(2) only, words read only where readable.
void zp2_print_gfx_stack(void);
// Off-screen frame buffers of the registered interpreter.
int gfx_create_framebuffer(uint32_t width, uint32_t height, uint32_t nativeWidth, uint32_t nativeHeight,
                           uint8_t resize);
void gfx_register_fb_texture(const void* image, int id);
void gfx_unregister_fb_texture(const void* image);
// The path of a custom shader id the lists pushed, or null.
const char* gfx_get_shader(int16_t id);
}

// What the audit knows of one render state.
struct Zp2AuditState {
    uint64_t triangles = 0;
    uint32_t tex0 = 0, tex1 = 0;  // N64 addresses of the TMEM slots' sources
    uint32_t command = 0;         // N64 address of the first command drawn with it
};
// Diagnostics the frame run reads and resets: textures drawn this frame by
// key, render states by text, and the triangle log (null: closed).
extern std::map<uint32_t, uint32_t> g_zp2_watch_now;
extern std::map<std::string, Zp2AuditState> g_zp2_audit_states;
extern FILE* g_zp2_tri_log;
// The audit's notes by key (use | address << 8), and the watch's history per
// key, bit 0 the latest drawing run.
extern std::map<uint64_t, std::string> g_zp2_audit_data;
extern std::map<uint32_t, uint32_t> g_zp2_watch_hist;

namespace Ship {
class ResourceManager;
}

namespace Fast {

class Fast3dWindow;

// The frame run's recordings, one flat list of commands per slot.
extern std::vector<F3DGfx> sZp2RecordedSlot[2];
// Open while this run's display-list dump or watch ring file is written.
extern FILE* sZp2DlDump;

// The kit's resource manager the handlers load resources through; null (the
// start) means no address names a resource.
void GfxSetResourceManager(std::shared_ptr<Ship::ResourceManager> manager);
Ship::ResourceManager* GfxResourceManager();
// True when p is a resource name: an even host address between 0x10000 and
// 2^48 whose text the resource manager accepts.
bool gfx_check_image_signature(const char* p);

// The microcode families whose opcode tables the interpreter keeps. The game's
// lists are F3DEX2; a G_LOAD_UCODE may store any 24-bit value.
enum UcodeHandlers : uint32_t {
    ucode_f3db = 0,
    ucode_f3d = 1,
    ucode_f3dexb = 2,
    ucode_f3dex = 3,
    ucode_f3dex2 = 4,
    ucode_s2dex = 5,
    ucode_max = 6,
};

// True when the handler itself repositioned execution (a branch, an end of
// list); else the step moves on by one command.
using GfxOpcodeHandler = bool (*)(F3DGfx** cmd);

struct GfxOpcodeEntry {
    const char* name;  // null: no entry
    GfxOpcodeHandler handler;
    // The command leaves every render state the triangles keep between them
    // alone (vertices, matrices, lists, colours): the step need not mark it.
    bool keepsTriangleState = false;
};
using GfxOpcodeTable = std::array<GfxOpcodeEntry, 256>;

// Indexed by the opcode byte. Not const: a handler lands in its row when its
// command is built, and tests put spies in rows.
extern GfxOpcodeTable rdpHandlers;
extern GfxOpcodeTable otrHandlers;  // the kit's own extension opcodes
extern GfxOpcodeTable f3dex2Handlers;
extern GfxOpcodeTable f3dexHandlers;
extern GfxOpcodeTable f3dHandlers;
extern GfxOpcodeTable s2dexHandlers;
extern GfxOpcodeTable* const ucode_handlers[ucode_max];

// Which bits of a G_MTX parameter and of the geometry mode mean what in a family.
enum UcodeAttr : int {
    MTX_PROJECTION = 0,
    MTX_LOAD = 1,
    MTX_PUSH = 2,
    MTX_NOPUSH = 3,  // always 0
    CULL_FRONT = 4,
    CULL_BACK = 5,
    CULL_BOTH = 6,
};
extern const uint32_t f3dexAttrHandler[7];
extern const uint32_t f3dex2AttrHandler[7];
extern const uint32_t* const ucode_attr_handlers[ucode_max];

extern UcodeHandlers ucode_handler_index;
void gfx_set_target_ucode(UcodeHandlers ucode);

// Executes the command on top of the execution stack; the run calls it while
// the stack is not empty. A current interpreter must exist.
void gfx_step_one();
// The name of an opcode in the extension, RDP or current microcode table;
// null, with a critical kit log line, when none has it.
const char* GfxGetOpcodeName(int8_t opcode);

class Interpreter final : public FrameRunner {
public:
    // The newest interpreter is the one the handlers act on.
    Interpreter();
    ~Interpreter() override;
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;
    static Interpreter* Current();

    // The frame around the display-list step.
    void Init(GfxWindowBackend* window, GfxRenderingAPI* api, const char* title, bool startFullscreen, uint32_t width,
              uint32_t height, int32_t posX, int32_t posY, std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
              std::shared_ptr<Ship::ResourceManager> resources) override;
    void Destroy() override;
    void SpReset();
    void StartFrame() override;
    // Plain, record or replay by gZp2VtxSnap, on slot gZp2Slot.
    void Run(const F3DGfx* commands, const MtxReplacements& replacements) override;
    void EndFrame() override;
    void RunGuiOnly() override;
    uint32_t GameFramebufferTexture() const override { return mGameFbTexture; }

    void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY);
    void HandleWindowEvents();
    bool IsFrameReady();
    int GetTargetFps();
    void SetTargetFps(int fps);
    void SetMaxFrameLatency(int frames);
    bool ViewportMatchesRendererResolution() const;
    GfxRenderingAPI* GetCurrentRenderingAPI() const { return mRapi; }
    void SetGfxDebugger(std::shared_ptr<GfxDebugger> debugger) { mDebugger = std::move(debugger); }
    std::shared_ptr<GfxDebugger> GetGfxDebugger() const { return mDebugger; }
    void SetFast3dWindow(std::weak_ptr<Fast3dWindow> window) { mWindow = std::move(window); }
    // The registered interpreter's window; none when either has gone.
    static std::shared_ptr<Fast3dWindow> GetCurrentWindow();
    void SetNativeDimensions(float width, float height);
    void SetResolutionMultiplier(float multiplier) override;
    void SetMsaaLevel(uint32_t level) { mMsaaLevel = level; }
    void GetCurDimensions(uint32_t* width, uint32_t* height) const;

    // Off-screen frame buffers the kit's commands draw into.
    int CreateFrameBuffer(uint32_t width, uint32_t height, uint32_t nativeWidth, uint32_t nativeHeight, uint8_t resize,
                          bool filter = false);
    void SetFrameBuffer(int id, float noiseScale);
    void ResetFrameBuffer();
    void CopyFrameBuffer(int destination, int source, bool copyOnce, bool* copied);
    void RegisterFbTexture(const void* image, int id) { mFbTextures[image] = id; }
    void UnregisterFbTexture(const void* image) { mFbTextures.erase(image); }

    // Depth queries, in N64 screen pixels: prepare every point first, and the
    // first query of the run reads them all at once.
    void GetPixelDepthPrepare(float x, float y);
    uint16_t GetPixelDepth(float x, float y);
    void AdjustPixelDepthCoordinates(float& x, float& y) const;

    // A command's address as a host pointer: segmented (1 to 0x0FFFFFFF),
    // N64 direct-mapped (0x80000000 to 0x807FFFFF) or already a host address.
    // An address without memory gives the zero-filled scratch area.
    void* SegAddr(uint64_t address);

    // The geometry stage: matrices, vertices, lights, fog and texture scale.
    // Addresses are host pointers, translated already.
    void GfxSpMatrix(uint8_t parameters, const MtxS* addr);
    void GfxSpPopMatrix(uint32_t count);
    void GfxSpVertex(uint32_t n_vertices, int32_t dest_index, const F3DVtx* vertices);
    void GfxSpModifyVertex(uint16_t vtx_idx, uint8_t where, uint32_t val);
    void GfxSpGeometryMode(uint32_t clear, uint32_t set);
    void GfxSpExtraGeometryMode(uint32_t clear, uint32_t set);
    void GfxSpMovememF3dex2(uint8_t index, uint8_t offset, const void* data);
    void GfxSpMovememF3d(uint8_t index, uint8_t offset, const void* data);
    void GfxSpMovewordF3dex2(uint8_t index, uint16_t offset, uintptr_t data);
    void GfxSpMovewordF3d(uint8_t index, uint16_t offset, uintptr_t data);
    void GfxSpTexture(uint16_t sc, uint16_t tc, uint8_t level, uint8_t tile, uint8_t on);
    void CalcAndSetViewport(const F3DVp_t* viewport);
    // Viewport, scissor and rectangles, in the N64's 10.2 screen units.
    void GfxDpSetScissor(uint32_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
    // An N64 rectangle (y = its bottom edge) to a window one, y from the bottom.
    void AdjustVIewportOrScissor(XYWidthHeight* area);
    float AdjXForAspectRatio(float x) const;
    void AdjustWidthHeightForScale(uint32_t& width, uint32_t& height, uint32_t nativeWidth,
                                   uint32_t nativeHeight) const;
    void GfxDrawRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                               int16_t ult, int16_t dsdx, int16_t dtdy, bool flip);
    void GfxDpImageRectangle(int32_t tile, int32_t width, int32_t height, int32_t ulx, int32_t uly, int16_t uls,
                             int16_t ult, int32_t lrx, int32_t lry, int16_t lrs, int16_t lrt);
    void GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    // The S2DEX background (copy or one-cycle) and sprite rectangles.
    void Gfxs2dexBgCopy(const F3DuObjBg* bg);
    void Gfxs2dexBg1cyc(const F3DuObjBg* bg);
    void Gfxs2dexRecyCopy(const F3DuObjSprite* sprite);
    // Loaded-vertex indices; is_rect only for the two halves of a rectangle.
    void GfxSpTri1(uint8_t vtx1, uint8_t vtx2, uint8_t vtx3, bool isRect);
    // The light's direction turned into object space by the top model-view matrix.
    void CalculateNormalDir(const F3DLight_t* light, float coeffs[3]);

    uintptr_t mSegmentPointers[16] = {};  // host bases; 0 = empty segment
    RspState mRsp{};
    Rdp mRdp;  // with the blended-texture map its loads read
    GfxRenderingAPI* mRapi = nullptr;
    ShaderProgram* mShaderProgram = nullptr;  // the program the back end has loaded
    // The batch flush is handed in when the interpreter batches triangles.
    ColorCombinerPool mColorCombinerPool{mRapi, mShaderProgram, [this] { Flush(); }};
    // Blended matrices for this run, by N64 matrix address; null for none.
    const MtxReplacements* mMtxReplacements = nullptr;
    Zp2Dimensions mCurDimensions;
    Zp2NativeDimensions mNativeDimensions;
    XYWidthHeight mGameWindowViewport{0, 0, 320, 240};
    uint32_t mWindowHeight = 240;
    uint32_t mMsaaLevel = 1;
    bool mRendersToFb = false;  // the game is drawn into its own frame buffer
    int mGameFb = 0;            // that frame buffer's back-end id
    bool mFbActive = false;  // a kit command redirected drawing to mActiveFrameBuffer
    const Zp2FrameBuffer* mActiveFrameBuffer = nullptr;
    // Nothing sets the index: the lists' interpolation forms meant for the
    // first frame (index 0) apply, the others are passed over.
    uint32_t mInterpolationIndex = 0;
    uint32_t mInterpolationTarget = 0;

    // State only the command handlers touch.
    bool mMarkerOn = false;  // a kit marker: background and object rectangles draw nothing
    std::vector<uint64_t> mShaderStack;  // custom shader ids, the top in use
    std::map<uint64_t, std::string> mShaderRegistry;  // id to shader path
    uint64_t mNextShaderId = 0;
    std::vector<std::string> mCurrentDirectories;  // emptied at the end of every run
    std::map<int, Zp2FrameBuffer> mFrameBuffers;  // by the back end's id
    // A resource texture drawn through a mask, with an image blended over it when given.
    void RegisterBlendedTexture(const std::string& name, const uint8_t* mask, const uint8_t* replacement);
    void UnregisterBlendedTexture(const std::string& name);

    GfxWindowBackend* mWapi = nullptr;
    std::shared_ptr<Ship::ConsoleVariable> mConsoleVariables;
    std::shared_ptr<Ship::ResourceManager> mResourceManager;
    std::shared_ptr<GfxDebugger> mDebugger;
    std::weak_ptr<Fast3dWindow> mWindow;
    uint32_t mWindowWidth = 320;
    int32_t mWindowX = 0, mWindowY = 0;
    Zp2Dimensions mPrevDimensions;
    Zp2NativeDimensions mPrevNativeDimensions;
    int mGameFbResolved = 0;  // receives the MSAA resolve
    uint32_t mGameFbTexture = 0;
    std::set<PixelPoint> mPendingDepth;
    std::map<PixelPoint, uint16_t> mDepthCache;

    // Textures: the cache, the import into it and the upload buffer it decodes into.
    // Makes the tile's texture current on rendering slot unit (0-5), importing
    // and uploading it when the cache has no texture of these contents.
    void ImportTexture(int unit, int tile, bool importReplacement);
    // The mask of a blended resource texture, on slot unit.
    void ImportTextureMask(int unit, int tile);
    // Selects the key's texture on unit, making an entry when there is none;
    // true when there was one.
    bool TextureCacheLookup(int unit, const TextureCacheKey& key);
    void TextureCacheDelete(const uint8_t* addr);
    void TextureCacheClear();
    // The importers, on the TMEM slot and address the import chose.
    void ImportTextureRgba16(int tile, bool importReplacement);
    void ImportTextureRgba32(int tile, bool importReplacement);
    void ImportTextureIA4(int tile, bool importReplacement);
    void ImportTextureIA8(int tile, bool importReplacement);
    void ImportTextureIA16(int tile, bool importReplacement);
    void ImportTextureI4(int tile, bool importReplacement);
    void ImportTextureI8(int tile, bool importReplacement);
    void ImportTextureCi4(int tile, bool importReplacement);
    void ImportTextureCi8(int tile, bool importReplacement);
    void ImportTextureImg(int tile, bool importReplacement);
    void ImportTextureRaw(int tile, bool importReplacement);
    // Draws the pending triangles.
    void Flush();

    // What consecutive triangles under one render state share, worked out by
    // the first of them; any command that may change that state, a run's
    // start and the caches' clearing mark it stale.
    struct TriTexture {
        uint32_t width = 1, height = 1;
        uint8_t cms = 0, cmt = 0;  // the sampler's modes once clamping is emulated
        float sScale = 1, tScale = 1;  // the tile shifts with the 1/32 of the coordinates
        float ulsq = 0, ultq = 0;      // the tile's upper-left corner in texels
        float sClamp = 0, tClamp = 0;  // the clamp extents the program receives
        bool sExact = true, tExact = true;  // the size is a power of two
        float sRecip = 1, tRecip = 1;
    };
    struct TriState {
        bool recordOnly = false;
        bool write = false, decal = false, test = false, recorded = false, decalPrim = false;
        int depth = 0;      // write x 2 + test
        bool drawn = false;  // the combiner, textures and program below are worked out
        bool linear = false, zeroToOne = false, invertY = false;
        uint64_t options = 0;
        uint32_t clampBits = 0;
        ColorCombiner* comb = nullptr;
        uint8_t inputs = 0;
        bool usedTextures[2] = {};
        bool readTextures[2] = {};  // the combiner reads them: their sizes and samplers
        TriTexture tex[2];
        bool haveCut = false;
        Zp2DepthCut cut{};
    };
    bool mTriDirty = true;
    TriState mTri;
    void MarkTriangleStateStale() { mTriDirty = true; }
    void RefreshDepthState(bool recordOnly);
    // The combiner, textures (imported when changed) and program, with the
    // back end's state for them, in the order a triangle applies them.
    void RefreshDrawState(bool recordOnly);
    void ApplyViewportAndScissor();
    void ApplySampler(int t);

    // The pending batch; its own allocation, so that overrunning it is caught.
    static constexpr size_t kBatchFloats = 24576;
    static constexpr size_t kBatchTriangles = 256;
    std::unique_ptr<float[]> mBuf{new float[kBatchFloats]};
    size_t mBufLen = 0;
    size_t mBufTris = 0;
    // What the back end was last given.
    struct Applied {
        int depth = -1;  // write x 2 + test
        int decal = -1;
        int useAlpha = -1;
        XYWidthHeight viewport{0, 0, 0, 0}, scissor{0, 0, 0, 0};
        bool haveViewport = false, haveScissor = false;
        float primDepth = 0;
        bool havePrimDepth = false;  // sent again by each run's first draw
    } mApplied;

    GfxTextureCache mTextureCache;
    TextureCacheNode* mRenderingTextures[kRenderingTextureSlots] = {};  // the entry last selected per slot
    // Image addresses whose texture is a frame buffer, to the back end's frame buffer id.
    std::unordered_map<const void*, int> mFbTextures;
    uint8_t* mTexUploadBuffer = nullptr;  // side x side RGBA8 texels
    uint32_t mTexUploadSide = 0;

private:
    // The game picture's part of the window (the whole drawable: our GUI gives
    // the game no window of its own) and the size it is rendered at.
    void CalculateGameViewport();
    // Step 10 of a drawing run: back to the window, showing or resolving the game frame buffer.
    void EndDrawing();
    void SetFramebufferParameters(int id, uint32_t width, uint32_t height, uint32_t msaa, bool invertY);

    struct TexSource {
        uint8_t tmem = 0;
        const uint8_t* addr = nullptr;
        uint32_t rows = 0;  // natural rows inside the address's memory
        bool ci = false;    // a palette format: a resource's byte scale widens its line
    };
    TexSource mTexSource;
    std::unordered_set<const void*> mTexRefused;  // addresses told about once

    uint8_t* TexUploadBuffer();
    // The upload size of the chosen slot, its height cut to the rows in memory.
    Zp2TexSize ImportSize(int tile, bool ci) const;
    // Decodes the chosen slot's texels into the upload buffer and uploads them;
    // texel(row, x, out) writes texel x of the row as R, G, B, A.
    template <typename Texel>
    void DecodeTexels(int tile, const char* importer, bool ci, Texel texel);
    // True the first time an import is refused for the address.
    bool FirstRefusal(const void* addr) { return mTexRefused.insert(addr).second; }
};

// The interpreter the C-callable cache functions act on: the kit's shared
// registration and the port's own direct reference.
void GfxSetInstance(std::shared_ptr<Interpreter> interpreter);
extern Interpreter* sZp2Instance;

// The zero-filled area that addresses without memory read. It is large enough
// that a segment based there stays inside for any 24-bit offset and a tile load after it.
constexpr size_t kScratchSize = size_t(64) << 20;
const uint8_t* ScratchArea();
bool InScratch(const void* p);

// How many of the length bytes from p lie inside the range of known memory p
// falls in (see KnownRange); other host addresses are not bounded.
size_t BoundedLength(const void* p, size_t length);

// What a command's address names; a bad address of each kind is told once a frame.
enum class AddrKind : uint8_t { kList, kVertices, kMatrix, kMemory, kSegment, kTexture, kObject };

// The range of known memory that holds a: a game memory row, the scratch
// area, a big graphics buffer, the list the frame replays, or one of the
// executable's own segments. False outside all of them.
bool KnownRange(uintptr_t a, uintptr_t* start, uintptr_t* end);
// True when all length bytes from p lie inside one range of known memory.
bool InKnownMemory(const void* p, size_t length);
// p when its length bytes lie in known memory, and null as it stands; else the
// scratch area, and the command's address word is told once per kind a frame.
const void* KnownOrScratch(const void* p, size_t length, AddrKind kind, uint32_t word);
void WarnNoMemory(AddrKind kind, uint32_t word);
// While a run lasts, the list it replays from is known memory; null ends that.
void SetRunList(const void* list, size_t bytes);
// The step keeps the range its list runs in; a range that goes must be forgotten.
void ForgetListRange();

// The run brackets each frame with these: bad addresses are told once per
// kind a frame, and the kit lines kept during the frame are written at its end.
void BeginListFrame();
void EndListFrame();

}  // namespace Fast
