// What a button or stick direction waits for while it is being bound: the
// next raw key or mouse press.
#pragma once

#include "portkit/controls/kb_scancode.h"
#include "portkit/controls/mapping_id.h"

namespace Ship {

struct RawPressCapture {
    bool capturing = false;
    KbScancode key = KbScancode::Unknown;
    MouseBtn mouse = MouseBtn::Unknown;

    void Clear() { *this = RawPressCapture{}; }
    // Takes the press while waiting for one; false when not waiting or unknown.
    bool TakeKey(KbScancode scancode) {
        if (!capturing || scancode == KbScancode::Unknown) return false;
        key = scancode;
        capturing = false;
        return true;
    }
    bool TakeMouse(MouseBtn button) {
        if (!capturing || button == MouseBtn::Unknown) return false;
        mouse = button;
        capturing = false;
        return true;
    }
};

}  // namespace Ship
