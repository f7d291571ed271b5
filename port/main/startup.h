// Start-up helpers of main.
#pragma once

#include <string>

// Makes the working folder: the launcher's data folder when one is given
// (created when missing); else, unless the current folder holds the
// configuration, the executable's folder. Failures leave the folder as it is.
void Zp2ChooseWorkingFolder(const std::string& launcherDir);
