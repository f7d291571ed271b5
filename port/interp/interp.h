// Frame interpolation as the graphics hand-off sees it.
#pragma once

extern "C" {
// Hands the frame's interpolation tags over; called with the hand-off lock held.
void zp2_interp_submit();
}
