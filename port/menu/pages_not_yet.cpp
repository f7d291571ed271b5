// Until the pages are written, the window draws an empty page, and a music
// action chosen by the device choice keeps what it had.
#include "port/menu/options_window.h"

[[gnu::weak]] void Zp2Menu::DrawAudio() {}
[[gnu::weak]] void Zp2Menu::DrawSaves() {}
[[gnu::weak]] void Zp2Menu::DrawCheats() {}
[[gnu::weak]] void Zp2Menu::SetMusicKey(int, int, int) {}
