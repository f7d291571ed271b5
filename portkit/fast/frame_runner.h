// What the window asks of the display-list interpreter for one frame. The
// interpreter is the renderer's; until it exists the window uses
// ClearingFrameRunner, whose every frame is a cleared screen.
#pragma once

#include "portkit/fast/gfx_rendering_api.h"
#include "portkit/fast/gfx_types.h"
#include "portkit/fast/gfx_window_backend.h"

#include <cstdint>
#include <memory>

namespace Ship {
class ConsoleVariable;
class ResourceManager;
}  // namespace Ship

namespace Fast {

class FrameRunner {
public:
    virtual ~FrameRunner() = default;
    // Opens the window through its back end and starts the rendering back end.
    virtual void Init(GfxWindowBackend* window, GfxRenderingAPI* api, const char* title, bool startFullscreen,
                      uint32_t width, uint32_t height, int32_t posX, int32_t posY,
                      std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                      std::shared_ptr<Ship::ResourceManager> resources) = 0;
    virtual void Destroy() = 0;
    virtual void StartFrame() = 0;
    virtual void Run(const F3DGfx* commands, const MtxReplacements& replacements) = 0;
    virtual void EndFrame() = 0;  // presents
    virtual void RunGuiOnly() = 0;
    virtual void SetResolutionMultiplier(float multiplier) = 0;
    // The back end's texture holding the last game picture, for the GUI to
    // draw over the window; 0 when the picture was drawn into the window.
    virtual uint32_t GameFramebufferTexture() const { return 0; }
};

class ClearingFrameRunner final : public FrameRunner {
public:
    void Init(GfxWindowBackend* window, GfxRenderingAPI* api, const char* title, bool startFullscreen,
              uint32_t width, uint32_t height, int32_t posX, int32_t posY,
              std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
              std::shared_ptr<Ship::ResourceManager> resources) override;
    void Destroy() override;
    void StartFrame() override;
    void Run(const F3DGfx* commands, const MtxReplacements& replacements) override;
    void EndFrame() override;
    void RunGuiOnly() override;
    void SetResolutionMultiplier(float) override {}  // a clear has nothing to scale

private:
    void Clear();

    GfxWindowBackend* window_ = nullptr;
    GfxRenderingAPI* api_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
};

}  // namespace Fast
