// The real window on SDL2 and Mesa (run under Xvfb): the context the renderer
// needs, a cleared frame, the GUI pass keeping the renderer's OpenGL state,
// closing, and the window's size and place kept across starts.
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/gui/gui.h"
#include "portkit/window/sdl_window_backend.h"
#include "tests/support/real_window.h"

// Must come before the OpenGL headers, which declare the newer functions as linkable prototypes
// just when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Needs an X display to open windows on. Each test calls Open itself, so it can prepare state
// first or open more than once.
class RealWindow : public zp2test::RealWindowTest {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as unset. Skipping here keeps the test body from running, but
        // TearDown still runs.
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    }
    void TearDown() override {
        // The hooks are cleared before the window goes, so neither can be called for a later
        // test's window.
        Fast::gZp2AfterRun = nullptr;
        gShipGuiBeforeNewFrame = nullptr;
        window.reset();
    }
    // Gives access to the SDL window for sizes, positions and event ids. The pointer is borrowed
    // from the window's back end, so fetch it again after window.reset() and a new Open.
    Fast::GfxWindowBackendSDL2* Sdl() {
        return dynamic_cast<Fast::GfxWindowBackendSDL2*>(window->GetWindowBackendObject().get());
    }
};

const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};

TEST_F(RealWindow, OpensACompatibilityContextWithDepthClampDepthAndStencil) {
    Open();
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Joins the version into one number: 3.0 gives 30 and 4.5 gives 45.
    EXPECT_GE(major * 10 + minor, 30);
    // The profile mask exists from OpenGL 3.2 on; asking an older context for it would raise an
    // error.
    if (major * 10 + minor >= 32) {
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << profile;
        EXPECT_FALSE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    }
    GLint depth = 0, stencil = 0;
    // The default framebuffer names its attachments GL_DEPTH and GL_STENCIL, not the
    // GL_DEPTH_ATTACHMENT form used for framebuffer objects.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    // A context without depth clamping would answer this with GL_INVALID_ENUM, which the next line
    // would catch.
    glEnable(GL_DEPTH_CLAMP);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_DEPTH_CLAMP);
    EXPECT_EQ(window->GetWindowBackendName(), "OpenGL");
}

// Returns 0 on failure and appends the compiler's message to the log, so a caller can compile both
// shaders and then report both messages in one assertion.
GLuint Compile(GLenum kind, const char* text, std::string* log) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        *log += buf;
        return 0;
    }
    return s;
}

TEST_F(RealWindow, AVersion110ShaderWritingGlFragColorDrawsWithoutAVertexArrayObject) {
    Open();
    std::string log;
    // The attribute keyword, gl_FragColor and drawing with vertex array object 0 are all refused
    // by a core profile, so this draw depends on the compatibility context.
    const GLuint vs = Compile(GL_VERTEX_SHADER,
                              "#version 110\nattribute vec4 aVtxPos;\nvoid main() { gl_Position = aVtxPos; }\n", &log);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER,
                              "#version 110\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n", &log);
    ASSERT_TRUE(vs && fs) << log;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // As the renderer draws: one buffer, attribute arrays, vertex array object 0.
    const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    const GLint pos = glGetAttribLocation(program, "aVtxPos");
    ASSERT_GE(pos, 0);
    glUseProgram(program);
    glEnableVertexAttribArray(static_cast<GLuint>(pos));
    // Stride 0 means tightly packed, 16 bytes a vertex here, and the null pointer is offset 0 in
    // the bound buffer.
    glVertexAttribPointer(static_cast<GLuint>(pos), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glViewport(0, 0, static_cast<GLsizei>(window->GetWidth()), static_cast<GLsizei>(window->GetHeight()));
    // The four corners run from -1 to 1 on both axes, so the strip fills the viewport and the
    // pixel read below must be green.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    unsigned char px[4] = {};
    // Read before any swap, because the back buffer's contents are undefined after one.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
    glDisableVertexAttribArray(static_cast<GLuint>(pos));
    glUseProgram(0);
}

// Carries the centre pixel out of the after-run hook, which captures nothing and so cannot write
// to a local of the test.
uint16_t sCentre = 0;

TEST_F(RealWindow, AFrameIsClearedAndPresented) {
    Open();
    // Something else on screen first, so the clear has to happen.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Read back in the after-run step: the game's frame is done, the GUI not yet drawn.
    static Fast::Fast3dWindow* current;
    // Assigned on its own line because a static's initialiser would run just once, while the
    // fixture makes a new window for each test.
    current = window.get();
    Fast::gZp2AfterRun = [] {
        const uint32_t w = current->GetWidth(), h = current->GetHeight();
        std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
        current->GetRenderingAPI()->ReadFramebufferToCPU(0, w, h, pixels.data());
        // For a 640 by 480 window this is index 240 * 640 + 320 = 153920.
        sCentre = pixels[(h / 2) * w + w / 2];
    };
    // Starts at a value the check rejects, so the test also fails if the hook never runs.
    sCentre = 0xFFFF;
    ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    EXPECT_EQ(sCentre, 0x0001);  // opaque black
}

TEST_F(RealWindow, TheGuiPassLeavesTheRenderersOpenGLStateAsItWas) {
    Open();
    // Draws text and a button, so the GUI pass has real geometry and a reason to change the OpenGL
    // state.
    class Shown : public Ship::GuiWindow {
    public:
        using GuiWindow::GuiWindow;

    protected:
        void DrawElement() override {
            ImGui::TextUnformatted("Brackenmoor");
            ImGui::Button("Resume");
        }
        void UpdateElement() override {}
    };
    window->GetGui()->AddGuiWindow(std::make_shared<Shown>(cvars, window, "", true, "Shown", ImVec2(300, 200)));

    // State as the renderer leaves it after a frame.
    GLuint tex[2];
    glGenTextures(2, tex);
    // The two units get different textures and unit 1 is left active, so a pass that saves just
    // one unit, or forgets which was active, is noticed.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glActiveTexture(GL_TEXTURE1);
    GLuint vbo;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Depth testing on and blending off are the opposite of what an ImGui OpenGL pass sets for its
    // own drawing, so anything it fails to put back shows up below.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 4, 50, 60);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -2.0f);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glViewport(1, 2, 100, 80);

    for (int frame = 0; frame < 3; ++frame) {  // the first frame also makes the GUI's own objects
        window->GetGui()->StartDraw();
        window->GetGui()->EndDraw();
    }

    GLint v = 0, box[4] = {};
    glGetIntegerv(GL_ACTIVE_TEXTURE, &v);
    EXPECT_EQ(v, GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    EXPECT_EQ(static_cast<GLuint>(v), tex[1]);
    // The binding query answers for the active unit, so unit 0 is selected after the active unit
    // itself has been checked.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    EXPECT_EQ(static_cast<GLuint>(v), tex[0]);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
    EXPECT_EQ(static_cast<GLuint>(v), vbo);
    // No program or vertex array object was bound above, so both must read 0 again.
    glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_EQUAL);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{3, 4, 50, 60}));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    glGetIntegerv(GL_STENCIL_WRITEMASK, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 100, 80}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A window of text for the GUI tests below.
class TextWindow : public Ship::GuiWindow {
public:
    using GuiWindow::GuiWindow;

protected:
    void DrawElement() override { ImGui::TextUnformatted("Brackenmoor"); }
    void UpdateElement() override {}
};

// Frames without GUI make none of the GUI's OpenGL objects; the first frame
// that draws makes them and its text samples the font texture; a font added
// between frames is in the texture the next frame draws with.
TEST_F(RealWindow, TheGuisOpenGLObjectsWaitForAFrameThatDrawsAndLaterFontsAreUploaded) {
    Open();
    // Created hidden, so the first two frames have nothing of the GUI to draw.
    auto text = std::make_shared<TextWindow>(cvars, window, "", false, "Text", ImVec2(300, 200));
    window->GetGui()->AddGuiWindow(text);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (int frame = 0; frame < 2; ++frame) ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    EXPECT_FALSE(atlas->TexID);

    text->Show();
    ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    ASSERT_TRUE(atlas->TexID);
    const ImDrawData* data = ImGui::GetDrawData();
    // Without vertices the loop below would have nothing to check and would pass for no reason.
    ASSERT_TRUE(data && data->TotalVtxCount > 0);
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) EXPECT_EQ(cmd.TextureId, atlas->TexID);

    const int heightBefore = atlas->TexHeight;
    // ImGui keeps the texture as an opaque pointer-sized value; the back end stores the OpenGL
    // name in it, so it is cast back through intptr_t.
    const GLuint textureBefore = static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas->TexID));
    // Static so that the hook, which captures nothing, can set it; cleared first so that a later
    // non-null value proves the hook ran.
    static ImFont* added;
    added = nullptr;
    // ImGui locks the font atlas between NewFrame and Render, so the hook just before a new frame
    // is the place where a font can be added.
    gShipGuiBeforeNewFrame = [] {
        ImFontConfig big;
        // Large enough that its glyphs need more room, which makes the atlas grow taller and the
        // change measurable.
        big.SizePixels = 40;
        added = ImGui::GetIO().Fonts->AddFontDefault(&big);
    };
    ASSERT_TRUE(window->DrawAndRunGraphicsCommands(kEndOnly, {}));
    // Left in place, the hook would add another font on each later frame.
    gShipGuiBeforeNewFrame = nullptr;
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->IsLoaded());
    EXPECT_TRUE(atlas->IsBuilt());
    ASSERT_TRUE(atlas->TexID);
    EXPECT_GT(atlas->TexHeight, heightBefore);
    // glIsTexture judges by name alone, so this also needs the new texture to have received a
    // different name from the old one.
    EXPECT_FALSE(glIsTexture(textureBefore));  // the old texture is let go
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas->TexID)));
    GLint w = 0, h = 0;
    // Asks OpenGL for the size it really holds; matching the atlas shows that the rebuilt image
    // was uploaded, not just laid out in memory.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, atlas->TexWidth);
    EXPECT_EQ(h, atlas->TexHeight);
    for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : ImGui::GetDrawData()->CmdLists[i]->CmdBuffer) EXPECT_EQ(cmd.TextureId, atlas->TexID);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RealWindow, ACloseRequestStopsTheWindow) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "close button");
        Open();
        // Handles the events of opening first and checks that the window still runs, so the stop
        // below can be put down to the pushed event.
        window->HandleEvents();
        ASSERT_TRUE(window->IsRunning());
        SDL_Event e;
        // SDL_Event is a union of which a few fields are set below; clearing it keeps the rest
        // from holding stray values.
        std::memset(&e, 0, sizeof e);
        if (quit) {
            e.type = SDL_QUIT;
        } else {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            // A close event names its window by SDL id, while SDL_QUIT concerns the whole program
            // and needs none.
            e.window.windowID = SDL_GetWindowID(Sdl()->GetWindow());
        }
        SDL_PushEvent(&e);
        window->HandleEvents();
        EXPECT_FALSE(window->IsRunning());
        window.reset();
    }
}

// The generous bound only ends a broken run; a wake-up returns at once.
TEST_F(RealWindow, AWakeFromAnotherThreadEndsAWaitAndIsHandled) {
    Open();
    window->HandleEvents();
    // Empties the queue, so that the count taken next can grow by the wake-up alone.
    while (window->WaitForEvent(0)) {
    }  // the opening's own events
    const uint64_t before = window->EventCount();
    EXPECT_FALSE(window->WaitForEvent(0)) << "nothing waiting";
    std::thread waker([] { Fast::Fast3dWindow::Wake(); });
    // EXPECT rather than ASSERT, because leaving the test here would destroy a thread that was not
    // joined and end the process. The wake-up may also come before the wait starts; the result
    // must be the same.
    EXPECT_TRUE(window->WaitForEvent(60000));
    waker.join();
    EXPECT_EQ(window->EventCount(), before + 1) << "the wake-up was handled like any event";
}

TEST_F(RealWindow, TheSavedSizeAndPlaceComeBackOnTheNextStart) {
    Open();
    SDL_SetWindowSize(Sdl()->GetWindow(), 520, 390);
    SDL_SetWindowPosition(Sdl()->GetWindow(), 70, 45);
    // Lets the window take in the resize and move before its size and place are saved.
    window->HandleEvents();
    window->SaveWindowToConfig();
    ASSERT_TRUE(config->Save());
    // The first window is gone before the second opens, as it would be between two runs of the
    // program.
    window.reset();

    Open();  // a new start, from the saved file
    int w = 0, h = 0, x = 0, y = 0;
    // SDL itself is asked for the size and place, so the check covers the real window and not just
    // the numbers in the config.
    SDL_GetWindowSize(Sdl()->GetWindow(), &w, &h);
    SDL_GetWindowPosition(Sdl()->GetWindow(), &x, &y);
    EXPECT_EQ(w, 520);
    EXPECT_EQ(h, 390);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(window->GetWidth(), 520u);
}

}  // namespace
