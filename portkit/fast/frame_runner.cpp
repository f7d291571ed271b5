/*
 * Drives the two back ends through a frame that is only a clear. Init stores both as bare
 * pointers, so their owner must keep them alive until Destroy; StartFrame reads the window size
 * that Clear then uses.
 */
#include "portkit/fast/frame_runner.h"

namespace Fast {

void ClearingFrameRunner::Init(GfxWindowBackend* window, GfxRenderingAPI* api, const char* title,
                               bool startFullscreen, uint32_t width, uint32_t height, int32_t posX, int32_t posY,
                               std::shared_ptr<Ship::ConsoleVariable>, std::shared_ptr<Ship::ResourceManager>) {
    window_ = window;
    api_ = api;
    // The window comes first, because an OpenGL back end needs a current context before its own
    // Init.
    window_->Init(title, api_->GetName(), startFullscreen, width, height, posX, posY);
    api_->Init();
    api_->UpdateFramebufferParameters(0, width, height, 1, false, true, true, true);
}

void ClearingFrameRunner::Destroy() {
    if (window_) window_->Destroy();
    window_ = nullptr;
    api_ = nullptr;
}

void ClearingFrameRunner::StartFrame() {
    window_->GetDimensions(&width_, &height_, nullptr, nullptr);
    // Keeps a window of no height from giving a zero-height viewport.
    if (height_ == 0) height_ = 1;
}

void ClearingFrameRunner::Clear() {
    api_->UpdateFramebufferParameters(0, width_, height_, 1, false, true, true, true);
    api_->StartFrame();
    api_->StartDrawToFramebuffer(0, 1.0f);
    api_->SetViewport(0, 0, static_cast<int>(width_), static_cast<int>(height_));
    api_->ClearFramebuffer(true, true);
}

void ClearingFrameRunner::Run(const F3DGfx*, const MtxReplacements&) { Clear(); }

void ClearingFrameRunner::RunGuiOnly() { Clear(); }

void ClearingFrameRunner::EndFrame() {
    // Drawing is finished before the swap begins, and FinishRender runs between its two halves.
    api_->EndFrame();
    window_->SwapBuffersBegin();
    api_->FinishRender();
    window_->SwapBuffersEnd();
}

}  // namespace Fast
