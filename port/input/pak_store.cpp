/*
 * Holds the pak's notes in memory and keeps them in an image file. PakLoad does its work once per
 * run: it parses the image and backs it up, or converts the older format if no image can be read.
 * From then on gPak is the working copy, and PakSave rebuilds the entire image from it and
 * replaces the file. An image that could not be taken whole is copied aside before it is
 * overwritten. gPakMutex guards the table, and code that uses the notes calls PakLoad first.
 */
#include "port/input/pak_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "port/assets/assets.h"
#include "port/input/save_checksum.h"
#include "port/log/log.h"
#include "port/ultra/retrace.h"
#include "portkit/core/atomic_file.h"

PakTable gPak;
// Recursive, because callers hold it across PakLoad, PakUsedPages, PakSave and PakBackup, which
// lock it again.
std::recursive_mutex gPakMutex;
bool gPakLoaded = false;

namespace {

constexpr char kDexDriveMagic[] = "123-456-STD";
constexpr char kOldMagic[8] = {'Z', 'P', '2', 'P', 'A', 'K', '1', 0};
constexpr uint16_t kChainEnd = 0x0001;
constexpr uint16_t kFreePage = 0x0003;
constexpr size_t kPageTable = 0x100;
constexpr size_t kNoteTable = 0x300;
constexpr size_t kIdBlocks[] = {0x20, 0x60, 0x80, 0xC0};
constexpr uint32_t kGhostBlock = 5800;
constexpr uint8_t kFiller[4] = {0xDE, 0xAD, 0xBE, 0xEF};

// An image we could not take as it was, waiting to be copied aside before
// the next save writes over it (the copy at load failed).
std::vector<uint8_t> sKeepPending;
bool sKeepIsPending = false;

// The image stores numbers high byte first and the older format low byte first, hence both sets of
// readers.
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool IsDexDrive(const std::vector<uint8_t>& bytes) {
    return bytes.size() == kPakDexDriveSize && std::memcmp(bytes.data(), kDexDriveMagic, 11) == 0;
}

// Fills 32 bytes, the last two words being a checksum and its counterpart, which add up to 0xFFF2.
// The sum runs over the 14 words before it, modulo 65536; with these fixed bytes it is 0xC511, so
// the second word is 0x3AE1.
void WriteIdBlock(uint8_t* p) {
    for (int i = 0; i < 24; ++i) p[i] = uint8_t(0x58 + 7 * i);
    PutBe16(p + 24, 0x0001);
    p[26] = 1;  // banks
    p[27] = 0;  // version
    uint16_t sum = 0;
    for (int i = 0; i < 14; ++i) sum = uint16_t(sum + Be16(p + 2 * i));
    PutBe16(p + 28, sum);
    PutBe16(p + 30, uint16_t(0xFFF2 - sum));
}

void MakeFolder(const char* path) { mkdir(path, 0755); }

// The fields run from year to second with leading zeros, so names with one prefix sort by local
// time; Prune relies on that.
std::string Dated(const char* prefix) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[96];
    std::snprintf(name, sizeof name, "%s/%s%04d%02d%02d-%02d%02d%02d.mpk", kPakBackups, prefix, t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

// The file as it lies on disk, however large, to `to` through "<to>.tmp".
bool CopyWhole(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const std::string tmp = to + ".tmp";
    const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    std::vector<uint8_t> chunk(1 << 20);
    while (ok) {
        const ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than asked, so the rest of the chunk is offered again until
        // it is gone.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, chunk.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += std::max<ssize_t>(w, 0);
        }
    }
    close(in);
    if (out >= 0) ok = fsync(out) == 0 && close(out) == 0 && ok;
    // The rename comes last and replaces the target in one step, so a half-written copy does not
    // appear under the final name.
    if (ok) ok = std::rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok && out >= 0) unlink(tmp.c_str());
    return ok;
}

// The dated backups are pruned; a file kept aside this way is not, so a
// damaged or overfull image survives any number of starts. A file longer
// than any image was read only in part: it is copied from the disk.
bool KeepAside(const std::vector<uint8_t>& bytes) {
    MakeFolder("saves");
    MakeFolder(kPakBackups);
    const std::string name = Dated("kept-");
    const bool whole = bytes.size() < kPakReadLimit;
    if (!(whole ? WriteAll(name, bytes) : CopyWhole(Zp2PakPath(), name))) return false;
    zp2_log("[zp2] kept a copy of %s as %s\n", Zp2PakPath(), name.c_str());
    return true;
}

// Keeps the five newest dated backups: with seven names the last loop drops entries 0 and 1.
// Written as i + 5 < size, the test does not wrap when there are fewer than five. Names without
// the zp2- prefix, such as the kept- copies, are passed over.
void Prune() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(kPakBackups, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() < 8 || n.compare(0, 4, "zp2-") != 0) continue;
        if (n.compare(n.size() - 8, 8, ".mpk.tmp") == 0) {
            // A backup whose writer was killed: ours is already renamed, so
            // nothing else will finish or remove it.
            std::filesystem::remove(it->path(), ec);
            // The loop stops on a set error, and one failed removal must not end the walk.
            ec.clear();
        } else if (n.compare(n.size() - 4, 4, ".mpk") == 0) {
            names.push_back(n);
        }
    }
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i + 5 < names.size(); ++i) std::filesystem::remove(std::string(kPakBackups) + "/" + names[i], ec);
}

// Codes both 0 mark an empty slot in the image, so such a note cannot be on it.
bool Representable(const PakNote& n) { return n.company != 0 || n.game != 0; }

}  // namespace

// Rounds up: with 256-byte pages, 300 bytes take 2 pages, and empty data takes 0.
int PakPages(const PakNote& note) { return int((note.data.size() + kPakPageSize - 1) / kPakPageSize); }

bool PakSameNote(const PakNote& a, const PakNote& b) {
    return a.used && b.used && a.company == b.company && a.game == b.game && a.name == b.name &&
           a.extension == b.extension;
}

int PakUsedPages() {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    int pages = 0;
    for (const PakNote& n : gPak)
        if (n.used) pages += PakPages(n);
    return pages;
}

bool PakImageSized(const std::vector<uint8_t>& bytes) { return bytes.size() == kPakImageSize || IsDexDrive(bytes); }

// Follows each used slot's chain from its first page through the page table and appends the pages'
// bytes in turn. Bytes past the image size are ignored. A file that is too small leaves the
// caller's table as it was, while a damaged one clears it.
bool PakParse(const std::vector<uint8_t>& bytes, PakTable& table, std::string* error) {
    const uint8_t* p = bytes.data();
    size_t size = bytes.size();
    if (IsDexDrive(bytes)) {
        p += kPakDexDriveHeader;
        size -= kPakDexDriveHeader;
    }
    if (size < kPakImageSize) {
        if (error) *error = "not a Controller Pak file (too small)";
        return false;
    }
    PakTable t;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* e = p + kNoteTable + 32 * i;
        const uint32_t game = Be32(e);
        const uint16_t company = Be16(e + 4);
        if (game == 0 && company == 0) continue;
        PakNote& n = t[i];
        // Stops a chain that loops: two pages that link to each other are each taken once. A link
        // outside the data pages ends the chain too, and the pages gathered so far are kept.
        bool seen[kPakPages] = {};
        for (int page = e[7]; page >= kPakFirstDataPage && page < kPakPages && !seen[page];) {
            seen[page] = true;
            n.data.insert(n.data.end(), p + page * kPakPageSize, p + (page + 1) * kPakPageSize);
            const uint16_t next = Be16(p + kPageTable + 2 * page);
            if (next == kChainEnd) break;
            page = next & 0xFF;
        }
        if (n.data.empty()) {
            if (error) *error = "a damaged Controller Pak file (a save points nowhere)";
            // Neither the notes read so far nor the caller's old ones may pass for this file.
            table = PakTable{};
            return false;
        }
        n.used = 1;
        n.game = game;
        n.company = company;
        std::memcpy(n.extension.data(), e + 12, 4);
        std::memcpy(n.name.data(), e + 16, 16);
    }
    table = std::move(t);
    return true;
}

// Lays the notes out afresh: each keeps its slot, but the pages are packed one after another from
// the first data page, so they may move between a load and a save. Notes without data, codes or
// room are skipped without a log line.
std::vector<uint8_t> PakImage(const PakTable& table) {
    std::vector<uint8_t> image(kPakImageSize, 0);
    uint8_t* p = image.data();
    for (size_t at : kIdBlocks) WriteIdBlock(p + at);
    uint8_t pageTable[kPakPageSize] = {};
    for (int page = kPakFirstDataPage; page < kPakPages; ++page) PutBe16(pageTable + 2 * page, kFreePage);
    int a = kPakFirstDataPage;
    for (int i = 0; i < 16; ++i) {
        const PakNote& n = table[i];
        if (!n.used || n.data.empty() || !Representable(n)) continue;
        const int c = PakPages(n);
        if (a + c > kPakPages) continue;
        uint8_t* e = p + kNoteTable + 32 * i;
        PutBe32(e, n.game);
        PutBe16(e + 4, n.company);
        e[6] = 0;
        e[7] = uint8_t(a);
        e[8] = 2;
        std::memcpy(e + 12, n.extension.data(), 4);
        std::memcpy(e + 16, n.name.data(), 16);
        // The data may end inside its last page; the image starts zeroed, so the remainder reads
        // as 0.
        std::memcpy(p + a * kPakPageSize, n.data.data(), n.data.size());
        // Links each page to the next and closes the last: three pages starting at 10 get the
        // entries 11, 12 and the end mark.
        for (int k = 0; k < c; ++k) PutBe16(pageTable + 2 * (a + k), k + 1 < c ? uint16_t(a + k + 1) : kChainEnd);
        a += c;
    }
    uint8_t sum = 0;
    // Covers the entries of the data pages and lands in the low byte of entry 0, so it has to be
    // taken after all links are written.
    for (size_t b = 2 * kPakFirstDataPage; b < kPakPageSize; ++b) sum = uint8_t(sum + pageTable[b]);
    pageTable[1] = sum;
    std::memcpy(p + 1 * kPakPageSize, pageTable, kPakPageSize);
    std::memcpy(p + 2 * kPakPageSize, pageTable, kPakPageSize);
    return image;
}

// Counts pages in the same slot order as PakImage, so a note with data that stays in the table
// also reaches the next image. A note that is too big takes nothing from the count, so a smaller
// one after it can still fit.
int PakLeaveOut(PakTable& table, const std::string& source) {
    int a = kPakFirstDataPage, left = 0;
    for (int i = 0; i < 16; ++i) {
        PakNote& n = table[i];
        if (!n.used || n.data.empty()) continue;
        const int c = PakPages(n);
        if (!Representable(n)) {
            zp2_log("[zp2] %s: the save in slot %d has no game or company code; left out\n", source.c_str(), i);
        } else if (a + c <= kPakPages) {
            a += c;
            continue;
        } else {
            zp2_log("[zp2] %s: the save in slot %d (%d pages) does not fit on the pak; left out\n", source.c_str(), i,
                    c);
        }
        n = PakNote{};
        ++left;
    }
    return left;
}

// A file longer than the limit still succeeds, cut off there; KeepAside recognises that case by
// the size. On failure bytes is left as it was.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> out(limit);
    size_t got = 0;
    bool ok = true;
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    if (!ok) return false;
    out.resize(got);
    bytes = std::move(out);
    return true;
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    return Ship::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void PakLoad() {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    if (gPakLoaded) return;
    // Set before the work, so the load is tried once per run, whatever comes of it.
    gPakLoaded = true;
    const std::string path = Zp2PakPath();
    std::vector<uint8_t> bytes;
    if (ReadAll(path, bytes)) {
        std::string why;
        PakTable table;
        // A file of odd size may still parse, but the next save would drop its extra bytes, so it
        // counts as not taken whole.
        bool keep = !PakImageSized(bytes);
        if (PakParse(bytes, table, &why)) {
            keep |= PakLeaveOut(table, path) > 0;
            gPak = std::move(table);
        } else {
            zp2_log("[zp2] %s: %s; starting with an empty pak\n", path.c_str(), why.c_str());
            gPak = PakTable{};
            keep = true;
        }
        PakBackup();
        // The console would write over what it could not take whole; keep it.
        if (keep && !KeepAside(bytes)) {
            sKeepPending = bytes;
            sKeepIsPending = true;
        }
        return;
    }
    std::vector<uint8_t> old;
    PakTable table;
    if (!ReadAll(kOldPakPath, old, kOldPakMaxSize) || !PakLoadOld(old, table)) return;
    PakLeaveOut(table, kOldPakPath);
    gPak = std::move(table);
    // Renamed only once the image holds its notes, so a failed write leaves
    // the older file to convert at the next start.
    if (!PakSave()) return;
    MakeFolder("saves");
    if (std::rename(kOldPakPath, kOldPakDone) == 0) zp2_log("[zp2] converted %s to %s\n", kOldPakPath, path.c_str());
}

// On false the file was not replaced and gPak keeps its contents; undoing the change is up to the
// caller. The menu's delete and import do so, the game's calls do not.
bool PakSave() {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    const std::string path = Zp2PakPath();
    // The player's choice: leave the file alone, keep the notes in memory.
    if (Ship::IsReadOnlyFile(path)) {
        static bool sTold = false;
        if (!sTold) zp2_log("[zp2] the controller pak file is read-only; saves are kept until the game closes\n");
        sTold = true;
        return false;
    }
    MakeFolder("saves");
    // The file on disk may be the sole copy of what could not be read, so the save is refused
    // until that copy has been made.
    if (sKeepIsPending) {
        if (!KeepAside(sKeepPending)) {
            zp2_log("[zp2] could not keep a copy of %s; not writing over it\n", path.c_str());
            return false;
        }
        sKeepPending.clear();
        sKeepIsPending = false;
    }
    if (!WriteAll(path, PakImage(gPak))) {
        zp2_log("[zp2] could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool PakBackup() {
    std::lock_guard<std::recursive_mutex> lock(gPakMutex);
    if (access(Zp2PakPath(), R_OK) != 0) return false;
    MakeFolder("saves");
    MakeFolder(kPakBackups);
    const bool made = CopyWhole(Zp2PakPath(), Dated("zp2-"));
    Prune();
    return made;
}

// After the 8-byte magic come up to 16 records, one per slot: a 31-byte header, then the data. The
// header has the used flag at 0, company at 1, game at 3, name at 7, extension at 23 and length at
// 27. A cut file still returns true, with the notes before the cut.
bool PakLoadOld(const std::vector<uint8_t>& bytes, PakTable& table) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kOldMagic, 8) != 0) return false;
    constexpr size_t kHeader = 1 + 2 + 4 + 16 + 4 + 4;
    PakTable t;
    size_t at = 8;
    for (int slot = 0; slot < 16; ++slot) {
        if (bytes.size() - at < kHeader) break;
        const uint8_t* r = bytes.data() + at;
        const uint32_t length = Le32(r + 27);
        if (length > kPakOldMaxLength) break;
        at += kHeader;
        // Clamped so that at cannot pass the end of the file and the size subtraction at the top
        // of the loop cannot wrap. A note cut short keeps its full length, with zeros for the
        // missing tail.
        const size_t have = std::min<size_t>(length, bytes.size() - at);
        if (have == 0 && length > 0) break;  // cut off before its data
        if (r[0] != 0) {
            PakNote& n = t[slot];
            n.used = 1;
            n.company = Le16(r + 1);
            n.game = Le32(r + 3);
            std::memcpy(n.name.data(), r + 7, 16);
            std::memcpy(n.extension.data(), r + 23, 4);
            n.data.assign(length, 0);
            std::copy_n(bytes.begin() + ptrdiff_t(at), have, n.data.begin());
        }
        at += have;
        if (have < length) break;
    }
    const PakGameNote own = PakGameIdentity();
    // Company and game code decide here and the name is not compared, so more than one note can be
    // migrated.
    for (PakNote& n : t)
        if (n.used && n.company == own.company && n.game == own.game) PakMigrateGame(n);
    table = std::move(t);
    return true;
}

// Reworks a note in place without changing its size. The ghost block is the last 5800 bytes of a
// stream of n bytes, so it starts at n - 5800; filler runs from n up to the last four bytes, which
// take the checksum. A note too small for the stream plus those four bytes is left alone.
void PakMigrateGame(PakNote& note) {
    const uint64_t n = PakSaveStreamSize();
    const uint64_t size = note.data.size();
    if (n < kGhostBlock || n + 4 > size) return;
    uint8_t* p = note.data.data();
    zp2_save_ghost(p + n - kGhostBlock, kGhostBlock, 1);
    // The pattern follows the offset in the note, not the start of the gap: if n % 4 is 2, the
    // first filler byte is 0xBE.
    for (uint64_t k = n; k < size - 4; ++k) p[k] = kFiller[k % 4];
    // Comes last, since the sum covers the ghost block and the filler just written.
    PutBe32(p + size - 4, zp2_save_checksum(p, uint32_t(size - 4)));
}
