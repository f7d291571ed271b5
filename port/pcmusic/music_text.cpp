/*
 * Parses three kinds of text without touching the disk: tune table lines, the library paths in a
 * Steam file, and soundtrack file names. Zp2ReadTunes cuts its text into lines for ReadTuneLine,
 * which reads numbers through ReadInt and changes only the entries named by valid lines, so the
 * caller's table supplies the rest. Zp2LibraryPaths also goes line by line, while
 * Zp2TrackFileNumber judges a single name.
 */
#include "port/pcmusic/music_text.h"

#include <cstdio>
#include <cstring>

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

enum class Num { Missing, Ok, OutOfRange };

// One "%d" conversion: leading white space, a sign, digits. A number that
// does not fit an int is reported, not wrapped (scanf's behaviour there is
// undefined).
Num ReadInt(std::string_view s, size_t& at, int64_t& out) {
    while (at < s.size() && Space(s[at])) ++at;
    // A separate index, so that a sign without digits leaves the caller's position on the sign.
    size_t k = at;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return Num::Missing;
    int64_t v = 0;
    bool big = false;
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) {
        v = v * 10 + (s[k] - '0');
        // Capping at 2147483648 keeps a long run of digits from overflowing. That value itself is
        // let through here because -2147483648 is a valid int; the positive case is refused below.
        if (v > int64_t(INT32_MAX) + 1) {
            big = true;
            v = int64_t(INT32_MAX) + 1;
        }
    }
    at = k;
    out = negative ? -v : v;
    if (big || out > INT32_MAX) return Num::OutOfRange;
    return Num::Ok;
}

bool InTable(int64_t v) { return v >= 0 && v <= 31; }

void ReadTuneLine(std::string_view line, PcTuneTable& table) {
    // The line ends at a NUL byte, as a C string would.
    line = line.substr(0, line.find('\0'));
    size_t at = 0;
    int64_t song = 0, track = 0;
    // Both numbers are read and checked before the entry is touched, so a bad line leaves it as it
    // was.
    if (ReadInt(line, at, song) != Num::Ok || ReadInt(line, at, track) != Num::Ok) return;
    if (!InTable(song) || !InTable(track)) return;
    while (at < line.size() && Space(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && end - at < 15 && !Space(line[end])) ++end;
    const std::string_view word = line.substr(at, end - at);
    // The whole entry is replaced: "9 2" also clears song 9's default alternative, "9 2 10" sets
    // it to 10, and "9 2 once" turns looping off with no alternative.
    PcTune& t = table[size_t(song)];
    t.track = int32_t(track);
    t.loops = word == "once" ? 0 : 1;
    // The player looks alternatives up among 32 track slots: anything else is none.
    size_t w = 0;
    int64_t alternative = 0;
    const bool number = ReadInt(word, w, alternative) == Num::Ok;
    t.alternative = number && alternative >= 1 && alternative <= 31 ? int32_t(alternative) : 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

// Songs not listed keep track 0, which has no file, so they are not replaced.
PcTuneTable Zp2DefaultTunes() {
    PcTuneTable t{};
    const int kDefaults[][2] = {{0, 3},   {1, 14},  {8, 15},  {9, 2},   {10, 8},  {11, 16}, {12, 7},
                                {13, 11}, {14, 13}, {15, 4},  {16, 12}, {19, 5},  {20, 6},  {22, 18}};
    for (const auto& d : kDefaults) t[size_t(d[0])].track = d[1];
    t[9].alternative = 10;
    return t;
}

void Zp2ReadTunes(std::string_view text, PcTuneTable& table) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        ReadTuneLine(text.substr(0, end), table);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string> Zp2LibraryPaths(std::string_view vdf) {
    std::vector<std::string> paths;
    constexpr std::string_view kKey = "\"path\"";
    while (!vdf.empty()) {
        const size_t end = vdf.find('\n');
        const std::string_view line = vdf.substr(0, end);
        const size_t key = line.find(kKey);
        // Key and value must stand on one line; a line without a complete quoted value is skipped.
        if (key != std::string_view::npos) {
            const size_t open = line.find('"', key + kKey.size());
            const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
            if (close != std::string_view::npos) {
                std::string path;
                for (size_t i = open + 1; i < close; ++i) {
                    path += line[i];
                    // Of a doubled backslash the first is kept and the second skipped.
                    if (line[i] == '\\' && i + 1 < close && line[i + 1] == '\\') ++i;
                }
                paths.push_back(std::move(path));
            }
        }
        if (end == std::string_view::npos) break;
        vdf.remove_prefix(end + 1);
    }
    return paths;
}

int Zp2TrackFileNumber(std::string_view name) {
    // Five letters, two characters for the number and four for the extension make 11, as in
    // track07.ogg; case does not matter.
    if (name.size() != 11 || !SameText(name.substr(0, 5), "track") || !SameText(name.substr(7), ".ogg")) return 0;
    const char two[3] = {name[5], name[6], '\0'};
    int n = 0;
    if (std::sscanf(two, "%2d", &n) != 1) return 0;
    return n >= 1 && n <= 31 ? n : 0;
}
