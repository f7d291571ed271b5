// Until the pages are written, the window draws an empty page.
#include "port/menu/options_window.h"

[[gnu::weak]] void Zp2Menu::DrawCheats() {}
