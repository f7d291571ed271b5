/*
 * Reduces an old log to a bounded piece of text, then judges from marker lines in it whether that
 * run needs reporting. The reading and the judging are separate, so PreviousRunNote works on any
 * string and touches no file. Its markers must match what main and the ROM step write to the log.
 */
#include "port/main/previous_run.h"

namespace {

constexpr size_t kKeepMax = 1048576;
constexpr size_t kKeepTail = 524288;

}  // namespace

std::string ReadLogTail(FILE* f) {
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Cuts from the front, so the newest text stays. With full pieces the text passes the
        // limit at 1,052,672 bytes, drops to 524,288 and grows again.
        if (text.size() > kKeepMax) text.erase(0, text.size() - kKeepTail);
    }
    return text;
}

std::string PreviousRunNote(const std::string& text) {
    bool ours = (text.size() >= 18 && text.find("[zp2] Brackenmoor ") != std::string::npos) ||
                (text.size() >= 25 && text.find("[zp2] Zephrane 2 PC port") != std::string::npos);
    if (!ours) return {};
    // Either marker anywhere in the text settles it, not just on the last line.
    if (text.find("[zp2] closed normally") != std::string::npos || text.find("[zp2] CRASH") != std::string::npos)
        return {};
    // From the sixth line break counted back from the end (a final one does not count).
    size_t end = text.size();
    if (end && text[end - 1] == '\n') --end;
    size_t pos = end;
    for (int breaks = 0; breaks < 6; ++breaks) {
        // Searching from pos - 1 steps past the break found last; the test for zero keeps that
        // subtraction from wrapping. A text with fewer than six breaks is returned whole.
        size_t nl = pos ? text.rfind('\n', pos - 1) : std::string::npos;
        if (nl == std::string::npos) return text;
        pos = nl;
    }
    // The result starts with the line break itself, followed by the six lines.
    return text.substr(pos);
}
