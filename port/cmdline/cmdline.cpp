/*
 * Reads the process's own arguments back from /proc, picks the ROM path out of them and can start
 * the same executable again with the same list, so nothing has to be handed down from main.
 */
#include "port/cmdline/cmdline.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "port/log/log.h"

std::vector<std::string> Zp2SplitArgs(const std::string& text) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        // Empty arguments are kept: "a", NUL, NUL, "b", NUL gives "a", "" and "b".
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::vector<std::string> Zp2CommandLineArgs() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Zp2SplitArgs(text);
}

std::string Zp2RomFromArgs(const std::vector<std::string>& args) {
    std::string rom;
    // Index 0 is the program's name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--rom") {
            // Takes the next argument whatever it looks like; a final "--rom" without one leaves
            // an earlier path in place.
            if (i + 1 < args.size()) rom = args[++i];
        } else if (a.size() > 5 && a.compare(0, 6, "--rom=") == 0) {
            rom = a.substr(6);  // an empty value replaces an earlier path with none
        }
    }
    return rom;
}

std::string Zp2CommandLineRom() { return Zp2RomFromArgs(Zp2CommandLineArgs()); }

std::string Zp2LauncherDataDir() {
    const char* v = std::getenv("TARVOLAUNCHER_DATA");
    return v ? v : "";
}

void Zp2ProfilerStart() {
    if (std::getenv("ZP2_PROFILE")) zp2_log("[zp2] ZP2_PROFILE is Windows only (on Linux: perf record)\n");
}

bool Zp2StartInstance(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    // The pointers borrow from args, and the array is finished before the fork so the child need
    // not allocate.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execv("/proc/self/exe", argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    return true;
}

extern "C" bool zp2_start_new_instance() { return Zp2StartInstance(Zp2CommandLineArgs()); }
