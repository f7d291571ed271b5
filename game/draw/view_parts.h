// What a race view's camera set-up and its contents share: the view colour
// mixed with whiteness, the fog words, and the track pieces near the camera.
#pragma once

#include "game/core/core.h"
#include "game/core/types.h"

struct ViewColour {
    s32 red, green, blue, whiteness;
};
ViewColour ViewColourOf(const ViewRecord& v);

// The fog word (995 - fog) / 16 gives; render mode `fogMode` with it. With
// noFog, a fog value of 991 or more takes the fixed word and `clearMode`.
// Answers the render-mode word chosen; appends the G_MOVEWORD (and the sync).
u32 EmitFog(s32 fog, bool noFog, u32 fogMode, u32 clearMode);
// The glare the glow pass asks of the view being drawn (strength 0: none).
// The console kept these words and the identity model-view matrix just past
// the first 5,944 bytes of the saved record's copy, which the copy's row
// covers here; they live with the view code instead.
struct ViewGlare {
    s32 strength;
    u8 red, green, blue;
};
ViewGlare& TheViewGlare();

// The look bits in force for the race: the cheats and the port's options.
u32 ViewLookBits();
// Pieces [first, first + count) of every loaded block within the cube of
// half side `cull` round the camera and not wholly behind it, each drawn with
// a matrix-pool slot of its own.
void EmitNearPieces(const ViewRecord& v, s32 cull, bool translucent);
