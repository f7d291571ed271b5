/*
 * Lists the pak's notes under readable names, deletes one, and exports or imports a whole image.
 * It works on the same table as the game's pak calls, under the same mutex and after PakLoad.
 * Delete and import change the table first, then save, and put the old contents back if the save
 * fails, so memory does not run ahead of the file.
 */
#include <mutex>

#include "port/input/pak_store.h"
#include "port/input/zp2_pak.h"
#include "port/log/log.h"

namespace {

// Pak codes 52 to 65.
constexpr char kPunct[] = {'!', '"', '#', '\'', '*', '+', ',', '-', '.', '/', ':', '=', '?', '@'};

// Codes up to 0 or the end, as text.
template <size_t N>
std::string Decode(const std::array<uint8_t, N>& codes) {
    std::string text;
    for (uint8_t c : codes) {
        if (c == 0) break;
        text += PakName(c);
    }
    return text;
}

}  // namespace

// Codes run in blocks, so a letter is an offset from 26: code 28 is 'A' + 2, or 'C'. Decode stops
// before a 0 and so does not append the NUL.
char PakName(uint8_t code) {
    if (code == 0) return 0;
    if (code == 15) return ' ';
    if (code >= 16 && code <= 25) return char('0' + code - 16);
    if (code >= 26 && code <= 51) return char('A' + code - 26);
    if (code >= 52 && code <= 65) return kPunct[code - 52];
    return '?';
}

std::vector<Zp2PakEntry> Zp2PakList(int* freePages) {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    PakLoad();
    std::vector<Zp2PakEntry> list;
    for (int i = 0; i < 16; ++i) {
        const PakNote& n = gPak[i];
        if (!n.used) continue;
        std::string name = Decode(n.name);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // A note with an extension but an empty name shows as the dot and extension alone.
        if (n.extension[0] != 0) name += "." + Decode(n.extension);
        if (name.empty()) name = "(no name)";
        list.push_back({i, name, PakPages(n)});
    }
    if (freePages) *freePages = kPakDataPages - PakUsedPages();
    return list;
}

bool Zp2PakDelete(int slot) {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    PakLoad();
    if (slot < 0 || slot > 15 || !gPak[slot].used) return false;
    // Has to run before the save, while the file still holds the note.
    PakBackup();
    PakNote was = std::move(gPak[slot]);
    gPak[slot] = PakNote{};
    // The page would ask for a restart and the game write the note back:
    // a delete that did not reach the file did not happen.
    if (!PakSave()) {
        gPak[slot] = std::move(was);
        return false;
    }
    return true;
}

bool Zp2PakExport(const std::string& path, std::string* error) {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    PakLoad();
    if (WriteAll(path, PakImage(gPak))) return true;
    if (error) *error = "could not write " + path;
    return false;
}

bool Zp2PakImport(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes)) {
        if (error) *error = "could not read " + path;
        return false;
    }
    // Parsed into a local table, so a bad file leaves the current pak untouched.
    PakTable table;
    std::string why;
    if (!PakParse(bytes, table, &why)) {
        if (error) *error = why;
        return false;
    }
    // PakParse sets no limit on the total: two notes whose chains share pages each get a copy, so
    // the sum can exceed a real pak.
    int pages = 0;
    for (const PakNote& n : table)
        if (n.used) pages += PakPages(n);
    if (pages > kPakDataPages) {
        if (error) *error = "not a Controller Pak file (more data than a pak holds)";
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    PakLoad();
    PakBackup();
    PakTable was = std::move(gPak);
    gPak = std::move(table);
    if (!PakSave()) {
        gPak = std::move(was);
        if (error) *error = std::string("could not write ") + Zp2PakPath();
        return false;
    }
    zp2_log("[zp2] imported a Controller Pak from %s\n", path.c_str());
    return true;
}
