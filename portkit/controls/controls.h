#pragma once
// The controller deck: four N64 ports fed by the keyboard, the mouse and SDL
// gamepads through bindings kept in the configuration.

#include "portkit/controls/control_deck.h"
#include "portkit/controls/controller.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/controls/os_cont_pad.h"
