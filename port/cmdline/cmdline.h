// What start-up and the options window need from the host: the ROM named on
// the command line, an outside launcher's data folder, a restart, and the
// note on the profiler switch.
#pragma once

#include <string>
#include <vector>

// The arguments of the running process, from /proc/self/cmdline.
std::vector<std::string> Zp2CommandLineArgs();
// Cuts NUL-separated text into arguments; a NUL at the very end starts none.
std::vector<std::string> Zp2SplitArgs(const std::string& text);
// The path named by "--rom X" or "--rom=X" (the last one counts); empty for none.
std::string Zp2RomFromArgs(const std::vector<std::string>& args);

std::string Zp2CommandLineRom();
// TARVOLAUNCHER_DATA, empty when not set.
std::string Zp2LauncherDataDir();
void Zp2ProfilerStart();

// Starts the running executable again with the given arguments, without
// waiting; true when the new process was created.
bool Zp2StartInstance(const std::vector<std::string>& args);

extern "C" {
// A new process of the program with the same arguments.
bool zp2_start_new_instance();
}
