// Until the pages and the input capture are written, the window draws an
// empty page and no capture ever starts.
#include "port/menu/options_window.h"

[[gnu::weak]] void Zp2Menu::DrawAudio() {}
[[gnu::weak]] void Zp2Menu::DrawControls() {}
[[gnu::weak]] void Zp2Menu::DrawSaves() {}
[[gnu::weak]] void Zp2Menu::DrawCheats() {}
[[gnu::weak]] void Zp2Menu::KeyCaptureStep() {}
[[gnu::weak]] void Zp2Menu::DeviceChoiceStep() {}
[[gnu::weak]] void Zp2Menu::StopListening(bool) {}
[[gnu::weak]] void Zp2Menu::TakeInput() {}
