// The three music actions: where their key and button are kept, and what
// they are before the player changes them.
#pragma once

#include "portkit/gui/imgui_ex.h"

struct MusicKeys {
    struct Action {
        const char* label;
        const char* baseKey;  // + "Key" and + "Button" name the settings
        int defaultKey;       // ImGuiEx key, 0 none
        int defaultButton;    // gamepad button, -1 none
        const char* description;
    };
    static constexpr int kCount = 3;
    static constexpr Action k[kCount] = {
        {"Previous Track", "gZp2.MusicPrevious", ImGuiEx::Key_LeftBracket, -1,
         "Back to the track you heard before this one. With none before it, this track starts again."},
        {"Next Track", "gZp2.MusicNext", ImGuiEx::Key_RightBracket, 10,
         "On to another track of the chosen music. With N64 and PC, the next race starts with its world's own "
         "track again."},
        {"Pause Music", "gZp2.MusicPause", ImGuiEx::Key_P, 8,
         "Stops the music; press again and it carries on. The next race starts its music by itself. N64 music "
         "cannot stand still: it goes on unheard."},
    };
};
