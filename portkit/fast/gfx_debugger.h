// The kit's graphics debugger, smallest form: a debugging switch and break
// points, each a call path (the commands that called each open list, then the
// command about to run) that the interpreter stops at. It has no window.
#pragma once

#include "portkit/fast/gfx_types.h"

#include <algorithm>
#include <vector>

namespace Fast {

class GfxDebugger {
public:
    using Path = std::vector<const F3DGfx*>;

    void SetDebugging(bool on) { mDebugging = on; }
    bool IsDebugging() const { return mDebugging; }
    void SetBreakPoint(Path path) { mBreakPoints.push_back(std::move(path)); }
    void ClearBreakPoints() { mBreakPoints.clear(); }
    bool HasBreakPoint(const Path& path) const {
        return std::find(mBreakPoints.begin(), mBreakPoints.end(), path) != mBreakPoints.end();
    }

private:
    bool mDebugging = false;
    std::vector<Path> mBreakPoints;
};

}  // namespace Fast
