// ImGui frames with no screen and no renderer: NewFrame only needs a display
// size, a frame time and a built font atlas.
#pragma once

#include <imgui.h>

namespace zp2test {

// Builds the atlas from the fonts added so far; ImGui keeps the pixels.
inline void BuildFontAtlas() {
    unsigned char* pixels;
    int width, height;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

// Readies the current context for frames of a width x height display at 60 Hz.
inline void SetUpScreenlessImGui(float width, float height) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    BuildFontAtlas();
}

}  // namespace zp2test
