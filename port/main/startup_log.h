// Where start-up time goes: under ZP2_STARTUP_LOG (read once) every step
// logs "[zp2] startup: %s at %.1f ms" with the time since the process
// started (its first static initialiser).
#pragma once

void Zp2StartupStep(const char* step);
