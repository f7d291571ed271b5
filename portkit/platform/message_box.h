// Blocking message boxes, behind one function so that a test can take the
// box instead of waiting for a person to close it.
#pragma once

#include <functional>
#include <string>

namespace Ship {

enum class MessageBoxKind { Error, Warning, Information };

using MessageBoxHandler = std::function<void(MessageBoxKind kind, const std::string& title, const std::string& text)>;

// Shows the box (SDL_ShowSimpleMessageBox, no parent window) and returns when
// it is closed. When SDL cannot show one the text goes to standard error.
void ShowMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text);

// Replaces how boxes are shown; an empty handler restores SDL's box.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace Ship
