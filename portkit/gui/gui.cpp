#include "portkit/gui/gui.h"

#include "portkit/core/console_variable.h"
#include "portkit/gui/gl_state.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/gui/sdl_input.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

void (*gShipGuiBeforeNewFrame)() = nullptr;

namespace Ship {

Gui::Gui(std::shared_ptr<ConsoleVariable> consoleVariables) : mConsoleVariables(std::move(consoleVariables)) {
    IMGUI_CHECKVERSION();
    mImGui = ImGui::CreateContext();
    ImGui::SetCurrentContext(mImGui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window places are not kept between runs
    ImGuiEx::ResetInput();
    ImGuiEx::ResetGamepads();
}

Gui::~Gui() {
    Shutdown();
    if (mImGui) ImGui::DestroyContext(mImGui);
}

void Gui::Init(SDL_Window* window, SDL_GLContext context) {
    if (mInitialized) return;
    ImGui::SetCurrentContext(mImGui);
    GlStateKeeper keep;
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 130");
    mInitialized = true;
}

void Gui::Shutdown() {
    if (!mInitialized) return;
    ImGui::SetCurrentContext(mImGui);
    if (mFrameStarted) {
        ImGui::EndFrame();
        mFrameStarted = false;
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    mBackEndKeys.clear();
    mInitialized = false;
    mDeviceObjects = false;
}

bool Gui::IsMenuToggle(const SDL_Event& event, bool controlNav) {
    if (event.type == SDL_KEYDOWN)
        return !event.key.repeat && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_F1);
    if (event.type == SDL_CONTROLLERBUTTONDOWN) return controlNav && event.cbutton.button == SDL_CONTROLLER_BUTTON_BACK;
    return false;
}

void Gui::HandleWindowEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(mImGui);
    const bool toggles = mMenu && IsMenuToggle(event, ControlNav());
    // The press that opens the menu is spent on opening it: seen by the open
    // menu too, a held Esc would step back there and cost the next arrow its move.
    const bool opens = toggles && !mMenu->IsVisible() && event.type == SDL_KEYDOWN;
    if (mInitialized && !opens) {
        // A press and its release between two frames would never be seen
        // down; text waits with the keys so that it stays in their order.
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT)
            mBackEndKeys.push_back(event);
        else
            ImGui_ImplSDL2_ProcessEvent(&event);
    }
    ImGuiEx::ProcessSdlEvent(event);
    if (toggles) mMenu->ToggleVisibility();
}

bool Gui::ControlNav() const {
    return !mConsoleVariables || mConsoleVariables->GetInteger("gControlNav", 1) != 0;
}

void Gui::UpdateGamepadNavigation() {
    ImGuiIO& io = ImGui::GetIO();
    if (mGamepadBlocked) {
        bool held = false;
        for (int key = ImGuiEx::Key_Gamepad_BEGIN; key < ImGuiEx::Key_Gamepad_END && !held; ++key)
            held = ImGuiEx::IsKeyDown(key);
        if (!held) mGamepadBlocked = false;
    }
    // While the menu is up the "controller drives the menu" setting decides;
    // otherwise the flag is whatever the windows on screen set.
    const bool menuVisible = GetMenuOrMenubarVisible();
    if (menuVisible) {
        if (ControlNav()) io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    } else if (mMenuWasVisible) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    }
    mMenuWasVisible = menuVisible;
    ImGuiEx::UpdateNavInputs((io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) && !mGamepadBlocked);
}

void Gui::FeedBackEndKeys() {
    const ImGuiIO& io = ImGui::GetIO();
    constexpr int kKeys = static_cast<int>(sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
    std::vector<int> changed;
    size_t taken = 0;
    for (; taken < mBackEndKeys.size(); ++taken) {
        SDL_Event& e = mBackEndKeys[taken];
        if (e.type != SDL_TEXTINPUT) {
            const int key = e.key.keysym.scancode;
            if (key < 0 || key >= kKeys) continue;
            if (io.KeysDown[key] != (e.type == SDL_KEYDOWN)) {
                // The key's second change waits for the next frame, and so does all after it.
                if (std::find(changed.begin(), changed.end(), key) != changed.end()) break;
                changed.push_back(key);
            }
        }
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    mBackEndKeys.erase(mBackEndKeys.begin(), mBackEndKeys.begin() + static_cast<std::ptrdiff_t>(taken));
}

void Gui::StartFrame() {
    ImGui::SetCurrentContext(mImGui);
    ImGuiIO& io = ImGui::GetIO();
    if (mFrameStarted) ImGui::EndFrame();  // a frame begun and never drawn
    if (mInitialized) {
        // The 1.86 SDL back end would feed navigation from the first pad only;
        // the gamepad keys of every pad feed it below instead.
        const ImGuiConfigFlags flags = io.ConfigFlags;
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplSDL2_NewFrame();
        io.ConfigFlags = flags;
        FeedBackEndKeys();
    }
    ImGuiEx::QueueGamepadReport();
    // The hook may add fonts for this frame: the atlas is uploaded after it.
    if (gShipGuiBeforeNewFrame) gShipGuiBeforeNewFrame();
    if (mInitialized && !mDeviceObjects) {
        // The back end's shaders and font texture wait for a frame that
        // draws something; until then the atlas is built in memory only.
        if (!io.Fonts->IsBuilt()) io.Fonts->Build();
    } else if (mInitialized && !io.Fonts->IsBuilt()) {
        GlStateKeeper keep;
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGuiEx::ApplyInputEvents(io.DeltaTime);
    UpdateGamepadNavigation();
    ImGui::NewFrame();
    mFrameStarted = true;
}

void Gui::StartDraw() {
    StartFrame();
    for (const auto& w : std::vector<std::shared_ptr<GuiWindow>>(mWindows)) {
        w->Update();
        w->Draw();
    }
    if (mMenu && std::find(mWindows.begin(), mWindows.end(), mMenu) == mWindows.end()) {
        mMenu->Update();
        mMenu->Draw();
    }
}

void Gui::DrawGameTexture(ImTextureID texture) {
    ImGui::SetCurrentContext(mImGui);
    if (!mFrameStarted) return;
    // Our GUI gives the game no window of its own: the picture is the whole drawable.
    ImGui::GetBackgroundDrawList()->AddImage(texture, ImVec2(0, 0), ImGui::GetIO().DisplaySize);
}

void Gui::EndDraw() {
    ImGui::SetCurrentContext(mImGui);
    if (!mFrameStarted) return;
    ImGui::Render();
    mFrameStarted = false;
    ImDrawData* data = ImGui::GetDrawData();
    if (mInitialized && data && (mDeviceObjects || data->TotalVtxCount > 0)) {
        GlStateKeeper keep;
        if (!mDeviceObjects) {
            ImGui_ImplOpenGL3_CreateDeviceObjects();
            mDeviceObjects = true;
            // This frame was laid out before the font texture had a name.
            const ImTextureID fonts = ImGui::GetIO().Fonts->TexID;
            for (int i = 0; i < data->CmdListsCount; ++i)
                for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
                    if (!cmd.TextureId) cmd.TextureId = fonts;
        }
        BindWindowFramebuffer();
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    if (mSaveNextFrame) {
        mSaveNextFrame = false;
        if (mConsoleVariables) mConsoleVariables->Save();
    }
}

void Gui::AddGuiWindow(const std::shared_ptr<GuiWindow>& window) {
    if (!window || GetGuiWindow(window->GetName())) return;
    mWindows.push_back(window);
    window->OnInit();
}

std::shared_ptr<GuiWindow> Gui::GetGuiWindow(const std::string& name) const {
    for (const auto& w : mWindows)
        if (w->GetName() == name) return w;
    if (mMenu && mMenu->GetName() == name) return mMenu;
    return nullptr;
}

void Gui::RemoveGuiWindow(const std::string& name) {
    mWindows.erase(std::remove_if(mWindows.begin(), mWindows.end(),
                                  [&](const std::shared_ptr<GuiWindow>& w) { return w->GetName() == name; }),
                   mWindows.end());
}

void Gui::SetMenu(const std::shared_ptr<GuiWindow>& menu) {
    mMenu = menu;
    if (mMenu) mMenu->OnInit();
}

bool Gui::GetMenuOrMenubarVisible() const { return mMenu && mMenu->IsVisible(); }

ImFont* Gui::AddFontFromMemory(const void* data, int size, float pixels, const ImFontConfig* config,
                               const ImWchar* ranges) {
    ImGui::SetCurrentContext(mImGui);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->IsBuilt() || !data || size <= 0) return nullptr;
    ImFontConfig cfg = config ? *config : ImFontConfig();
    cfg.FontDataOwnedByAtlas = false;
    return atlas->AddFontFromMemoryTTF(const_cast<void*>(data), size, pixels, &cfg, ranges);
}

}  // namespace Ship
