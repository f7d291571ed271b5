// What the renderer and start-up tell the matrix and HUD helpers about the window.
#pragma once

#include "renderer/zp2_hooks.h"
