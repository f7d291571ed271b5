/*
 * Shows a message box through a replaceable handler, or through SDL when none is set, with
 * standard error as the last resort.
 */
#include "portkit/platform/message_box.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <string>
#include <unistd.h>

namespace Ship {
namespace {

std::mutex sMutex;
MessageBoxHandler sHandler;

Uint32 SdlFlags(MessageBoxKind kind) {
    switch (kind) {
    case MessageBoxKind::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageBoxKind::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxKind::Information: break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

void ShowMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text) {
    MessageBoxHandler handler;
    {
        // Only the copy is made under the lock. The handler runs after it is released, so it may
        // itself call SetMessageBoxHandler or ShowMessageBox without deadlocking on sMutex.
        std::lock_guard<std::mutex> lock(sMutex);
        handler = sHandler;
    }
    if (handler) {
        handler(kind, title, text);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SdlFlags(kind), title.c_str(), text.c_str(), nullptr) != 0) {
        const std::string line = title + ": " + text + "\n";
        ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
    }
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(sMutex);
    sHandler = std::move(handler);
}

}  // namespace Ship
