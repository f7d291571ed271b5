// SDL2 events turned into the named keys of ImGuiEx: keyboard keys by their
// key code (so the letters follow the user's layout), gamepad buttons by
// position, sticks and triggers as analog keys, reported once per frame. Several gamepads may hold the
// same key: a key stays down while any of them holds it.
#pragma once

#include <SDL2/SDL.h>

namespace ImGuiEx {

// Named key for an SDL key, Key_None when there is none.
int KeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode);
// Named gamepad key for an SDL game-controller button, Key_None when there is none.
int KeyFromSdlButton(int button);

// Queues the key events an SDL event stands for; answers whether it was a
// keyboard or gamepad event it understood.
bool ProcessSdlEvent(const SDL_Event& event);

// Queues every gamepad key's state as of now (held over all gamepads), as a
// back end reports a gamepad once per frame; a before-new-frame hook sees
// this report in the queue and may rewrite it.
void QueueGamepadReport();

// Forgets every gamepad's held keys (a context was made anew).
void ResetGamepads();

}  // namespace ImGuiEx
