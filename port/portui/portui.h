// The port's widget toolkit on Dear ImGui: one look and one way of being
// driven for every port window. Sizes follow one unit, the em, taken from the
// display height so that windows look alike from 720 lines to 4K. Main thread
// only, inside the GUI frame.
#pragma once

#include <imgui.h>

#include <cstddef>

namespace PortUi {

struct Theme {
    ImVec4 accent{1.0f, 0.52f, 0.12f, 1.0f};
    ImVec4 background{0.067f, 0.075f, 0.098f, 0.97f};
    ImVec4 panel{0.043f, 0.05f, 0.067f, 0.97f};
    ImVec4 frame{0.14f, 0.16f, 0.2f, 1.0f};
    ImVec4 text{0.92f, 0.94f, 0.97f, 1.0f};
    ImVec4 textDim{0.56f, 0.6f, 0.68f, 1.0f};
};

// Stores the theme and builds the font set from bytes the caller keeps
// alive; false when no font could be built (ImGui's own font is used then).
bool Init(const Theme& theme, const void* fontBytes, size_t byteCount);
// Init with the embedded UI font.
bool Init(const Theme& theme);
const Theme& CurrentTheme();
// Init with only the sizes the toolkit's text takes at that display height
// (and the smallest, the default); any other size is added when first asked
// for and is there from the next frame on.
bool InitForHeight(const Theme& theme, float displayHeight);
// Between frames: adds the sizes asked for since and those the display
// height now needs; true when the atlas has to be built and uploaded again.
bool PrepareFonts();
// Whether Init built at least one font.
bool HasFonts();

float Scale();
ImFont* Font(float pixels);
float Em();

void PushStyle();
void PopStyle();

// Width and height in em; zero or less fills the display.
void BeginScreen(float widthEm, float heightEm);
void EndScreen();
void Header(const char* title, const char* subtitle);

bool BeginSidebar(float widthEm);
bool SidebarItem(const char* label, bool selected, bool enterable);
void SidebarBottom(int itemCount);
void EndSidebar();
void PageKeys(int* page, int pageCount);
bool BeginBody(int page);
void EndBody();

// The GUI's before-new-frame hook: prepares the fonts; the left stick acts
// as the D-pad.
void BeforeNewFrame();

void Footer(const char* text, const char* padLegend, const char* keyLegend);
bool UsingGamepad();
bool BackPressed();

bool BeginRows(const char* id, float labelWidthEm);
void EndRows();
void Row(const char* label, float controlWidthEm);
void Section(const char* title);
void Hint(const char* text);
// The texts must stay valid until the screen's footer.
void Describe(const char* text);
void Announce(const char* text);
bool Tab(const char* label, bool selected, float widthEm);
bool Choice(const char* label, bool selected, float widthEm);
// The caller owns the timing and passes the fading alpha.
void Toast(const char* windowId, const char* text, float alpha);

// Pieces of the above that need no frame, for the tests.
float ScaleForHeight(float displayHeight);
// Index into sizes of the size nearest to target by log ratio; the earlier on a tie.
int NearestSize(const float* sizes, int count, float target);
// The left stick's direction (-1 none, 0 left, 1 right, 2 up, 3 down) from
// the held one and the stick's x (right positive) and y (down positive).
int StickDirection(int held, float x, float y);
// The page after stepping, wrapping both ways.
int StepPage(int page, int step, int count);

}  // namespace PortUi
