#pragma once
// The kit's core: application context and component tree, configuration,
// console variables, the kit's log, worker pool, resources, and the
// process-wide registration helpers.
//
// For window and controller code: keep settings in the configuration with
// Config::GetInt / SetInt / GetString / SetString and dotted keys such as
// "Window.Width", then Config::Save(); keep per-user choices that the options
// window also edits (mapping ids and the like) in console variables with
// ConsoleVariable::GetString / SetString / GetInteger / SetInteger and
// ConsoleVariable::Save() (or the CVar... shortcuts of globals.h). The
// configuration is found from any component that has the context with
// TryGetSharedComponent<Ship::Config>().

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/context.h"
#include "portkit/core/globals.h"
#include "portkit/core/logger.h"
#include "portkit/core/resource_manager.h"
#include "portkit/core/services.h"
#include "portkit/core/thread_pool.h"
