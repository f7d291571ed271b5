#pragma once
// Process-wide handles that start-up registers once, and the console-variable
// shortcuts that read through the registered object. Everything here is safe
// to call from any thread; before registration the getters give nothing and
// the CVar reads give their defaults (writes are dropped).

#include <cstdint>
#include <memory>
#include <string>

#include "portkit/core/console_variable.h"

namespace Fast {
class Fast3dWindow;
}
namespace Ship {
class ControlDeck;
}

void CVarSetConsoleVariable(std::shared_ptr<Ship::ConsoleVariable> cvars);
std::shared_ptr<Ship::ConsoleVariable> CVarGetConsoleVariable();

int32_t CVarGetInteger(const char* name, int32_t defaultValue);
float CVarGetFloat(const char* name, float defaultValue);
std::string CVarGetString(const char* name, const char* defaultValue);
Ship::Color_RGBA8 CVarGetColor(const char* name, Ship::Color_RGBA8 defaultValue);
void CVarSetInteger(const char* name, int32_t value);
void CVarSetFloat(const char* name, float value);
void CVarSetString(const char* name, const char* value);
void CVarSetColor(const char* name, Ship::Color_RGBA8 value);
void CVarClear(const char* name);
bool CVarSave();  // false when nothing is registered or the file was not written

void GfxSetFast3dWindow(std::shared_ptr<Fast::Fast3dWindow> window);
std::shared_ptr<Fast::Fast3dWindow> GfxGetFast3dWindow();

void ControllerSetControlDeck(std::shared_ptr<Ship::ControlDeck> deck);
std::shared_ptr<Ship::ControlDeck> ControllerGetControlDeck();
