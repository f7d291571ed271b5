// Binding from the next raw key or mouse press, the same for a button and for
// a stick direction: the press is taken from the deck's events while waiting
// for one, and the button or stick makes its binding from it after.
#pragma once

#include "portkit/controls/controls_config.h"
#include "portkit/controls/kb_scancode.h"
#include "portkit/controls/mapping_id.h"

#include <memory>
#include <mutex>
#include <utility>

namespace Ship {

class RawPressBinder {
  public:
    explicit RawPressBinder(std::shared_ptr<DeckShared> shared) : mShared(std::move(shared)) {}

    void SetUseEventInputToCreateNewMapping(bool on) {
        std::lock_guard lock(mShared->mutex);
        mCapturing = on;
    }
    void SetKeyboardScancodeForNewMapping(KbScancode scancode) {
        std::lock_guard lock(mShared->mutex);
        mKey = scancode;
    }
    void SetMouseButtonForNewMapping(MouseBtn button) {
        std::lock_guard lock(mShared->mutex);
        mMouse = button;
    }
    bool IsWaitingForRawPress() {
        std::lock_guard lock(mShared->mutex);
        return mCapturing;
    }
    // From the deck's event entry; true when a waiting capture took it.
    bool ProcessKeyboardEvent(KbScancode scancode) {
        std::lock_guard lock(mShared->mutex);
        if (!mCapturing || scancode == KbScancode::Unknown) return false;
        mKey = scancode;
        mCapturing = false;
        return true;
    }
    bool ProcessMouseButtonEvent(MouseBtn button) {
        std::lock_guard lock(mShared->mutex);
        if (!mCapturing || button == MouseBtn::Unknown) return false;
        mMouse = button;
        mCapturing = false;
        return true;
    }

  protected:
    // The binding for the press taken, made from the target's own arguments
    // followed by the key or mouse button, which ends the capture. Nothing
    // before a press has come in: the call then starts waiting for one.
    template <class Mapping, class FromKey, class FromMouse, class... Target>
    std::shared_ptr<Mapping> TakeCapturedMapping(Target... target) {
        std::lock_guard lock(mShared->mutex);
        std::shared_ptr<Mapping> made;
        if (mKey != KbScancode::Unknown) {
            made = std::make_shared<FromKey>(target..., mKey);
        } else if (mMouse != MouseBtn::Unknown) {
            made = std::make_shared<FromMouse>(target..., mMouse);
        }
        mCapturing = !made;
        mKey = KbScancode::Unknown;
        mMouse = MouseBtn::Unknown;
        return made;
    }

    std::shared_ptr<DeckShared> mShared;

  private:
    bool mCapturing = false;
    KbScancode mKey = KbScancode::Unknown;
    MouseBtn mMouse = MouseBtn::Unknown;
};

}  // namespace Ship
