/*
 * Runs a file chooser as a child process and hands its answer to a callback. Both public dialog
 * calls go through Show, which copies the filters and starts a detached thread; there FindChooser
 * picks the program, ChooserArguments builds its command line, RunChooser waits for it and Answer
 * calls back. The dialog calls return without waiting for the user, so userdata has to stay valid
 * until the callback has run.
 */
#include "portkit/platform/dialog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace Ship {
namespace {

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The non-empty pieces of text between separators.
std::vector<std::string> Pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // For the last piece end is the text's size, so start then passes it and the loop ends.
    // ":/usr/bin::/bin" split at ':' gives "/usr/bin" and "/bin".
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string InPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const std::string& dir : Pieces(path, ':')) {
        // Empty or relative entries name the current folder: not a place to start programs from.
        if (dir[0] != '/') continue;
        const std::string candidate = dir + "/" + name;
        if (Executable(candidate)) return candidate;
    }
    return {};
}

bool IsKdialog(const std::string& program) {
    const size_t slash = program.rfind('/');
    return program.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "kdialog") == 0;
}

// "z64;n64" becomes {"*.z64", "*.n64"}; "*" stays.
std::vector<std::string> Globs(const char* pattern) {
    std::vector<std::string> out;
    for (const std::string& part : Pieces(pattern ? pattern : "", ';')) out.push_back(part == "*" ? part : "*." + part);
    return out;
}

std::string Join(const std::vector<std::string>& parts, const char* glue) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += glue;
        out += parts[i];
    }
    return out;
}

// Keeps failure and cancelling apart: no value gives a null list, while an empty vector gives a
// list holding just the null entry. The pointers refer to the strings in paths, so they hold only
// until the callback returns, and a callback that keeps a name must copy it.
void Answer(DialogCallback callback, void* userdata, const std::optional<std::vector<std::string>>& paths) {
    if (!paths) {
        callback(userdata, nullptr, -1);
        return;
    }
    std::vector<const char*> list;
    for (const std::string& p : *paths) list.push_back(p.c_str());
    list.push_back(nullptr);
    callback(userdata, list.data(), -1);
}

void Show(DialogCallback callback, void* userdata, bool folder, const DialogFilter* filters, int filterCount,
          bool allowMany) {
    // The names and patterns are copied: the caller's filters need not outlive the call.
    std::vector<std::pair<std::string, std::string>> text;
    for (int i = 0; filters && i < filterCount; ++i)
        text.emplace_back(filters[i].name ? filters[i].name : "", filters[i].pattern ? filters[i].pattern : "");
    std::thread([=]() {
        std::vector<DialogFilter> own;
        // Points into the lambda's own copy of text, which lives until the thread's work is done.
        for (const auto& [name, pattern] : text) own.push_back({name.c_str(), pattern.c_str()});
        const std::string program = FindChooser();
        if (program.empty()) {
            Answer(callback, userdata, std::nullopt);
            return;
        }
        Answer(callback, userdata,
               RunChooser(ChooserArguments(program, folder, own.data(), static_cast<int>(own.size()), allowMany)));
    }).detach();
}

}  // namespace

std::string FindChooser() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The variable can hold several names, such as "ubuntu:KDE", so KDE is looked for anywhere in
    // it.
    const bool kde = desktop && std::strstr(desktop, "KDE");
    const char* order[2] = {kde ? "kdialog" : "zenity", kde ? "zenity" : "kdialog"};
    for (const char* name : order) {
        std::string found = InPath(name);
        if (!found.empty()) return found;
    }
    return {};
}

std::vector<std::string> ChooserArguments(const std::string& program, bool folder, const DialogFilter* filters,
                                          int filterCount, bool allowMany) {
    std::vector<std::string> argv{program};
    if (IsKdialog(program)) {
        // For kdialog allowMany has an effect on files only, not on folders. --separate-output
        // puts each path on its own line, which is how RunChooser splits them.
        if (allowMany && !folder) {
            argv.push_back("--multiple");
            argv.push_back("--separate-output");
        }
        argv.push_back(folder ? "--getexistingdirectory" : "--getopenfilename");
        argv.push_back("");  // no start folder: the chooser's own choice
        if (!folder && filterCount > 0) {
            std::vector<std::string> lines;
            // kdialog takes all filters as one argument, a line for each with the patterns first:
            // "*.z64 *.n64|N64 ROM".
            for (int i = 0; i < filterCount; ++i)
                lines.push_back(Join(Globs(filters[i].pattern), " ") + "|" + (filters[i].name ? filters[i].name : ""));
            argv.push_back(Join(lines, "\n"));
        }
        return argv;
    }
    argv.push_back("--file-selection");
    if (folder) argv.push_back("--directory");
    if (allowMany) {
        argv.push_back("--multiple");
        // zenity joins paths with '|' by default, but RunChooser splits the output at line ends.
        argv.push_back("--separator=\n");
    }
    if (!folder)
        for (int i = 0; i < filterCount; ++i)
            argv.push_back(std::string("--file-filter=") + (filters[i].name ? filters[i].name : "") + " | " +
                           Join(Globs(filters[i].pattern), " "));
    return argv;
}

std::optional<std::vector<std::string>> RunChooser(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    int pipeFds[2];
    // Close-on-exec keeps the chooser, and programs other threads start meanwhile, from inheriting
    // the pipe's own descriptors. The dup2 below gives the chooser a standard output without that
    // flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn doesn't search PATH, so argv[0] has to be a path such as FindChooser returns.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This end must be closed before reading: while the parent holds it open, read would never
    // report the end of the output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string out;
    char buf[4096];
    // Reads to the end before waiting, since a chooser with more output than the pipe holds would
    // block and never exit.
    for (;;) {
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(pipeFds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    // A chooser ended by a signal counts as a failure, not as cancelled.
    if (!WIFEXITED(status)) return std::nullopt;
    if (WEXITSTATUS(status) == 1) return std::vector<std::string>{};  // cancelled
    if (WEXITSTATUS(status) != 0) return std::nullopt;

    // One path per line; only the line ends are the chooser's, the rest is the name.
    return Pieces(out, '\n');
}

void ShowOpenFileDialog(DialogCallback callback, void* userdata, const DialogFilter* filters, int filterCount,
                        bool allowMany) {
    Show(callback, userdata, false, filters, filterCount, allowMany);
}

void ShowOpenFolderDialog(DialogCallback callback, void* userdata, bool allowMany) {
    Show(callback, userdata, true, nullptr, 0, allowMany);
}

}  // namespace Ship
