/*
 * Holds the process-wide handles behind one lock and forwards the console-variable functions to
 * the registered object. Each of those calls copies the shared pointer under sMutex and then works
 * on the copy, so the object stays alive for the call even if another one is registered meanwhile,
 * and the variable access itself runs outside sMutex.
 */
#include "portkit/core/globals.h"

#include <mutex>

namespace {

// Registered once at start-up and kept for the whole run; the lock only makes
// the hand-over to other threads well defined.
std::mutex sMutex;
std::shared_ptr<Ship::ConsoleVariable> sCvars;
std::shared_ptr<Fast::Fast3dWindow> sWindow;
std::shared_ptr<Ship::ControlDeck> sDeck;

std::shared_ptr<Ship::ConsoleVariable> Cvars() {
    std::lock_guard lock(sMutex);
    return sCvars;
}

}  // namespace

void CVarSetConsoleVariable(std::shared_ptr<Ship::ConsoleVariable> cvars) {
    std::lock_guard lock(sMutex);
    sCvars = std::move(cvars);
}

std::shared_ptr<Ship::ConsoleVariable> CVarGetConsoleVariable() { return Cvars(); }

int32_t CVarGetInteger(const char* name, int32_t defaultValue) {
    auto c = Cvars();
    // A null name is caught here because building the std::string parameter from it would be
    // undefined behaviour.
    return c && name ? c->GetInteger(name, defaultValue) : defaultValue;
}

float CVarGetFloat(const char* name, float defaultValue) {
    auto c = Cvars();
    return c && name ? c->GetFloat(name, defaultValue) : defaultValue;
}

std::string CVarGetString(const char* name, const char* defaultValue) {
    // The default is guarded for the same reason: null reads as an empty string.
    std::string fallback = defaultValue ? defaultValue : "";
    auto c = Cvars();
    return c && name ? c->GetString(name, fallback) : fallback;
}

Ship::Color_RGBA8 CVarGetColor(const char* name, Ship::Color_RGBA8 defaultValue) {
    auto c = Cvars();
    return c && name ? c->GetColor(name, defaultValue) : defaultValue;
}

void CVarSetInteger(const char* name, int32_t value) {
    if (auto c = Cvars(); c && name) {
        c->SetInteger(name, value);
    }
}

void CVarSetFloat(const char* name, float value) {
    if (auto c = Cvars(); c && name) {
        c->SetFloat(name, value);
    }
}

void CVarSetString(const char* name, const char* value) {
    if (auto c = Cvars(); c && name) {
        // A null value is stored as an empty string; it does not clear the variable.
        c->SetString(name, value ? value : "");
    }
}

void CVarSetColor(const char* name, Ship::Color_RGBA8 value) {
    if (auto c = Cvars(); c && name) {
        c->SetColor(name, value);
    }
}

void CVarClear(const char* name) {
    if (auto c = Cvars(); c && name) {
        c->ClearVariable(name);
    }
}

bool CVarSave() {
    auto c = Cvars();
    return c && c->Save();
}

void GfxSetFast3dWindow(std::shared_ptr<Fast::Fast3dWindow> window) {
    std::lock_guard lock(sMutex);
    // Passing null unregisters the window; holders of earlier copies keep theirs.
    sWindow = std::move(window);
}

std::shared_ptr<Fast::Fast3dWindow> GfxGetFast3dWindow() {
    std::lock_guard lock(sMutex);
    return sWindow;
}

void ControllerSetControlDeck(std::shared_ptr<Ship::ControlDeck> deck) {
    std::lock_guard lock(sMutex);
    sDeck = std::move(deck);
}

std::shared_ptr<Ship::ControlDeck> ControllerGetControlDeck() {
    std::lock_guard lock(sMutex);
    return sDeck;
}
