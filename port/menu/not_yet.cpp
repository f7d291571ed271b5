// Stand-ins until the options window and start hint are written: only the
// defaults the menu would set.
#include "port/menu/settings_hooks.h"

#include "portkit/core/console_variable.h"

void Zp2InstallMenu(const std::shared_ptr<Ship::Context>&, const std::shared_ptr<Ship::ConsoleVariable>& cvars,
                    const std::shared_ptr<Fast::Fast3dWindow>&, const std::shared_ptr<Ship::ControlDeck>&) {
    if (!cvars) return;
    if (cvars->GetInteger("gControlNav", -1) < 0) cvars->SetInteger("gControlNav", 1);
    cvars->SetInteger("gZp2.MenuOpen", 0);
}

void Zp2ShowStartHint() {}
