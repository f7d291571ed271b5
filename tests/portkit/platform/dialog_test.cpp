// The open-file and open-folder dialogs with a stand-in chooser program.
#include "portkit/platform/dialog.h"
#include "portkit/platform/message_box.h"
#include "portkit/platform/open_folder.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

using zp2test::ChildOptions;
using zp2test::RunInChild;
using zp2test::TempDir;

// A chooser that notes its arguments (one per line), prints the answer file
// and ends with the code in the code file.
void WriteChooser(const TempDir& dir, const std::string& name, const std::string& answer, int code) {
    // The answer goes through a file, not the script text, so quotes, semicolons and spaces in it
    // need no shell quoting.
    dir.Write("answer", answer);
    dir.Write("code", std::to_string(code));
    // The child's PATH holds just the temp folder, so the script sets its own PATH to find dirname
    // and cat.
    dir.Write(name,
              "#!/bin/sh\nPATH=/usr/bin:/bin\n"
              "d=$(dirname \"$0\")\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args\"\n"
              "cat \"$d/answer\"\n"
              "exit $(cat \"$d/code\")\n");
    // The dialog code starts this script as a program, so it needs the execute bit.
    chmod(dir.File(name).c_str(), 0755);
}

// The dialog's answer, waited for (it arrives on the chooser's thread).
struct Answer {
    std::mutex m;
    std::condition_variable cv;
    // The wait tests this flag, so a callback that arrives before the wait, or a spurious wake-up,
    // does no harm.
    bool done = false;
    // No value means the callback got a null list; an empty vector means it got a list with no
    // names.
    std::optional<std::vector<std::string>> files;
    // Starts at a value no test expects, so a printed -1 must have come from the callback.
    int filter = 99;

    // Copies the null-terminated list into the answer while holding the lock, then sets done last
    // and wakes the waiter. The filter is stored for a null list too.
    static void Callback(void* user, const char* const* files, int filter) {
        auto* a = static_cast<Answer*>(user);
        std::lock_guard<std::mutex> lock(a->m);
        if (files) {
            a->files.emplace();
            for (; *files; ++files) a->files->push_back(*files);
        }
        a->filter = filter;
        a->done = true;
        a->cv.notify_all();
    }
    // Gives up after 20 seconds and returns false, so a callback that never comes fails the test
    // instead of hanging it.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
};

// Extensions are separated by semicolons and become patterns: "z64;n64" turns into "*.z64 *.n64",
// while a lone "*" stays as it is.
const Ship::DialogFilter kFilters[] = {{"N64 ROM", "z64;n64;v64;zip"}, {"All Files", "*"}};

// Runs a file dialog in a child whose PATH holds only the stand-in folder;
// the child answers on stdout: "none", "cancel" or one "path:<p>" line per file.
zp2test::ChildResult Dialog(const TempDir& dir, bool folder, bool many) {
    ChildOptions options;
    // GNOME makes the choice of desktop fixed, whatever the machine running the tests uses.
    options.env = {{"PATH", dir.path()}, {"XDG_CURRENT_DESKTOP", "GNOME"}};
    return RunInChild(
        [&] {
            Answer a;
            if (folder) Ship::ShowOpenFolderDialog(&Answer::Callback, &a, many);
            else Ship::ShowOpenFileDialog(&Answer::Callback, &a, kFilters, 2, many);
            // Exit code 2 marks a timeout, which the callers' exit code check reports before they
            // compare any output.
            if (!a.Wait()) return 2;
            if (!a.files) std::printf("none\n");
            else if (a.files->empty()) std::printf("cancel\n");
            // With no value, the loop runs over an empty vector, so "none" is followed directly by
            // the filter line.
            for (const std::string& f : a.files.value_or(std::vector<std::string>{})) std::printf("path:%s\n", f.c_str());
            std::printf("filter:%d\n", a.filter);
            return 0;
        },
        options);
}

TEST(Dialog, AChosenNameComesBackUnchangedButForTheLineEnd) {
    TempDir dir;
    // Spaces, quotes and a semicolon would be split or altered if a shell ever parsed the name.
    const std::string name = "/home/a user/My \"Best\" ROMs; v1.1/zephrane 2 'US'.z64";
    WriteChooser(dir, "zenity", name + "\n", 0);
    const auto r = Dialog(dir, false, false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "path:" + name + "\nfilter:-1\n");
    // Started directly: each argument arrives whole, with no start folder given.
    EXPECT_EQ(dir.Read("args"),
              "--file-selection\n"
              "--file-filter=N64 ROM | *.z64 *.n64 *.v64 *.zip\n"
              "--file-filter=All Files | *\n");
}

TEST(Dialog, CancelGivesAnEmptyListAndAFailureOrNoChooserGivesNone) {
    // Exit code 1 counts as the user cancelling; another failing code, here 5, gives no list, just
    // as a missing chooser does.
    struct Case {
        const char* program;  // nullptr: no chooser at all
        int code;
        const char* expected;
    } cases[] = {
        {"zenity", 1, "cancel\nfilter:-1\n"},
        {"zenity", 5, "none\nfilter:-1\n"},
        {"kdialog", 1, "cancel\nfilter:-1\n"},
        {nullptr, 0, "none\nfilter:-1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "no chooser");
        // A fresh folder for each case keeps the chooser of the case before from being found.
        TempDir dir;
        if (c.program) WriteChooser(dir, c.program, "", c.code);
        const auto r = Dialog(dir, false, false);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST(Dialog, ManyFilesComeOnePerLineAndFoldersUseTheFolderChooser) {
    TempDir dir;
    WriteChooser(dir, "zenity", "/a b/one.z64\n/c;d/two.n64\n", 0);
    auto r = Dialog(dir, false, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "path:/a b/one.z64\npath:/c;d/two.n64\nfilter:-1\n");

    // Overwrites the script, answer and code in the same folder; the script also truncates its
    // args file, so the arguments read below belong to this run.
    WriteChooser(dir, "zenity", "/games/PC version\n", 0);
    r = Dialog(dir, true, false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "path:/games/PC version\nfilter:-1\n");
    EXPECT_EQ(dir.Read("args"), "--file-selection\n--directory\n");
}

TEST(Dialog, KdialogGetsItsOwnArguments) {
    const auto file = Ship::ChooserArguments("/usr/bin/kdialog", false, kFilters, 2, false);
    // kdialog takes the filters as one argument, patterns before the name and a newline between
    // filters, where zenity gets a separate option for each.
    EXPECT_EQ(file, (std::vector<std::string>{"/usr/bin/kdialog", "--getopenfilename", "",
                                              "*.z64 *.n64 *.v64 *.zip|N64 ROM\n*|All Files"}));
    const auto folder = Ship::ChooserArguments("/usr/bin/kdialog", true, nullptr, 0, false);
    EXPECT_EQ(folder, (std::vector<std::string>{"/usr/bin/kdialog", "--getexistingdirectory", ""}));
}

TEST(Dialog, KdeDesktopsPreferKdialog) {
    TempDir dir;
    WriteChooser(dir, "zenity", "", 0);
    // Both choosers are present, so the desktop name alone decides between them.
    WriteChooser(dir, "kdialog", "", 0);
    for (const auto& [desktop, expected] : {std::pair{"KDE", "kdialog"}, std::pair{"GNOME", "zenity"}}) {
        ChildOptions options;
        // A relative entry stands first in PATH, and the result must still be the full path inside
        // the temp folder.
        options.env = {{"PATH", "relative:" + dir.path()}, {"XDG_CURRENT_DESKTOP", desktop}};
        // The comparison turns printf's count into an exit code that is zero when printing worked.
        const auto r = RunInChild([] { return std::printf("%s", Ship::FindChooser().c_str()) < 0; }, options);
        EXPECT_EQ(r.out, dir.File(expected)) << desktop;
    }
}

TEST(OpenFolder, FileUrlsKeepThePathExactly) {
    EXPECT_EQ(Ship::FileUrl("/home/me/saves"), "file:///home/me/saves");
    // Slashes stay, while a space, "#" and "%" become %20, %23 and %25. The accented letter is
    // escaped byte by byte from UTF-8, giving %C3%A9.
    EXPECT_EQ(Ship::FileUrl("/home/a b/#1 100%/é"), "file:///home/a%20b/%231%20100%25/%C3%A9");
}

TEST(MessageBox, AReplacedHandlerTakesTheBox) {
    // Starts with a kind other than the one sent, so the check below proves that the handler ran.
    Ship::MessageBoxKind kind = Ship::MessageBoxKind::Information;
    std::string title, text;
    Ship::SetMessageBoxHandler([&](Ship::MessageBoxKind k, const std::string& t, const std::string& x) {
        kind = k;
        title = t;
        text = x;
    });
    Ship::ShowMessageBox(Ship::MessageBoxKind::Error, "Brackenmoor", "That file is not the supported ROM.");
    // The handler refers to this test's locals, so it must be removed before they go out of scope.
    Ship::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(kind, Ship::MessageBoxKind::Error);
    EXPECT_EQ(title, "Brackenmoor");
    EXPECT_EQ(text, "That file is not the supported ROM.");
}

}  // namespace
