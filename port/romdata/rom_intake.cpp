/*
 * Turns a file the player names, or one found at start-up, into a big-endian image of the one
 * supported release. The bytes are read whole, from a plain file or a .zip entry, put into
 * big-endian order by their first word, then tested by exact size and two checksum words; the
 * tests read big-endian words, so the reordering has to come first. Checking and installing go
 * through LoadOurRom, which explains a refusal, while the start-up search passes over unfit
 * candidates without a reason. The caller's image is replaced only on success.
 */
#include "port/romdata/rom_intake.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include "port/romdata/big_endian.h"
#include "portkit/core/atomic_file.h"

const char* const kRomCopy = "rom/zp2.z64";

namespace {

constexpr char kTooBig[] = "That is not an N64 ROM (too big).";
constexpr char kNotRom[] = "That is not an N64 ROM.";
constexpr char kNoFile[] = "Could not open that file.";
constexpr char kNoZip[] = "Could not open that .zip file.";
constexpr char kEmptyZip[] = "There is no N64 ROM in that .zip file.";
constexpr char kOtherGame[] = "That is a different N64 game. Zephrane 2 is needed.";
constexpr char kEuropean[] = "That is the European version of Zephrane 2. For now only the US version works.";
constexpr char kJapanese[] = "That is the Japanese version of Zephrane 2. For now only the US version works.";
constexpr char kNotUs[] = "That is Zephrane 2, but not the US release this port needs (a modified or bad dump?).";
constexpr char kNoCopy[] = "Could not save a copy of the ROM in the game's folder.";

// Folds ASCII letters only, so the locale plays no part: GAME.Z64 gives .z64. A file named just
// .z64 has no extension and gives an empty string.
std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

// Asks for large pages under a big buffer before it is first touched: a
// first load into fresh memory otherwise spends much of its time taking one
// page fault per 4 KiB.
void AdviseLargePages(void* data, size_t size) {
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    // The start rounds up and the end down, so the advice stays inside the buffer. For 12 MiB at
    // address 3 MiB, begin is 4 MiB and end 14 MiB; a buffer that spans no whole 2 MiB page gets
    // none.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
}

// Reads the whole file; one that cannot be opened or read reads as empty.
std::vector<uint8_t> ReadWhole(const std::string& path, uint64_t expected) {
    std::vector<uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    // reserve allocates without touching the pages and resize then zeroes them, so the advice has
    // to come between the two.
    bytes.reserve(expected);
    AdviseLargePages(bytes.data(), expected);
    bytes.resize(expected);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A file that shrank, or an error midway, leaves fewer bytes than expected; callers judge what
    // was really read.
    bytes.resize(got);
    return bytes;
}

bool FileSize(const std::string& path, uint64_t& size) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// An archive entry as a big-endian ROM image; false when it is none.
bool ReadEntry(zip_t* za, zip_uint64_t index, std::vector<uint8_t>& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    // The declared size is bounded before the buffer is allocated; 64 bytes is also the least
    // Zp2DetectByteOrder accepts.
    if (st.size < 64 || st.size > kZp2RomFileLimit) return false;
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) return false;
    out.resize(static_cast<size_t>(st.size));
    zip_uint64_t got = 0;
    while (got < st.size) {
        const zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(f);
    if (got < st.size) return false;
    return Zp2ToBigEndian(out);
}

std::string LoadFromZip(const std::string& path, std::vector<uint8_t>& image) {
    uint64_t size = 0;
    if (!FileSize(path, size) || size == 0 || size > kZp2ZipFileLimit) return kNoZip;
    std::vector<uint8_t> data = ReadWhole(path, size);
    if (data.empty()) return kNoZip;

    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves the bytes owned by data, which therefore has to outlive the archive until
    // zip_close.
    zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        return kNoZip;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!za) {
        // A failed open does not take over the source, so it is freed here; after a successful one
        // zip_close does it.
        zip_source_free(src);
        return kNoZip;
    }

    // Only the first candidate (for the reason) and the current entry are
    // kept: the first supported one wins either way.
    std::vector<uint8_t> first, current;
    bool any = false, found = false;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count && !found; ++i) {
        // Entries that are no N64 image, such as a readme, never become the reason. A European
        // image followed by the US one loads the US one; without the US one, the European text is
        // returned.
        if (!ReadEntry(za, static_cast<zip_uint64_t>(i), current)) continue;
        if (Zp2IsSupportedRom(current)) {
            image = std::move(current);
            found = true;
        } else if (!any) {
            first = std::move(current);
            any = true;
        }
        current.clear();
    }
    zip_close(za);  // also frees the source
    if (found) return {};
    if (!any) return kEmptyZip;
    return WhyNotOurs(first);
}

}  // namespace

Zp2ByteOrder Zp2DetectByteOrder(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 64) return Zp2ByteOrder::None;
    // The contents decide, not the file's extension. Bytes 37 80 40 12 read as 0x37804012, so the
    // two bytes of every pair are swapped.
    switch (Zp2Be32(bytes)) {
    case 0x80371240: return Zp2ByteOrder::Big;
    case 0x37804012: return Zp2ByteOrder::Swapped16;
    case 0x40123780: return Zp2ByteOrder::Reversed32;
    default: return Zp2ByteOrder::None;
    }
}

bool Zp2ToBigEndian(std::vector<uint8_t>& bytes) {
    const Zp2ByteOrder order = Zp2DetectByteOrder(bytes.data(), bytes.size());
    uint8_t* p = bytes.data();
    switch (order) {
    case Zp2ByteOrder::None: return false;
    case Zp2ByteOrder::Big: return true;
    case Zp2ByteOrder::Swapped16:
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2) std::swap(p[i], p[i + 1]);
        return true;
    case Zp2ByteOrder::Reversed32:
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            // 40 12 37 80 becomes 80 12 37 40 after the first swap and 80 37 12 40 after the
            // second.
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
        return true;
    }
    return false;
}

bool Zp2IsSupportedRom(const std::vector<uint8_t>& image) {
    // The size test comes first so that the word reads cannot run past a short buffer. It is
    // exact: a dump with padding added is refused even when both words match.
    return image.size() == kZp2RomSize && Zp2Be32(image.data() + kZp2RomCheck1Offset) == kZp2RomCheck1 &&
           Zp2Be32(image.data() + kZp2RomCheck2Offset) == kZp2RomCheck2;
}

std::string WhyNotOurs(const std::vector<uint8_t>& image) {
    if (Zp2IsSupportedRom(image)) return {};
    // Callers pass at least a header; a shorter image names no game.
    if (image.size() <= kZp2RomRegionOffset) return kOtherGame;
    std::string name(image.begin() + kZp2RomNameOffset, image.begin() + kZp2RomNameOffset + kZp2RomNameLength);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name.find("ZEPHRANE") == std::string::npos && name.find("ZP2") == std::string::npos) return kOtherGame;
    // Reached only when the size or a checksum word is wrong, so a US image that was altered falls
    // to the default.
    switch (image[kZp2RomRegionOffset]) {
    case 'D':
    case 'F':
    case 'P':
    case 'X':
    case 'Y': return kEuropean;
    case 'J': return kJapanese;
    default: return kNotUs;
    }
}

std::string LoadOurRom(const std::string& path, std::vector<uint8_t>& image) {
    if (LowerExtension(path) == ".zip") return LoadFromZip(path, image);
    uint64_t size = 0;
    if (!FileSize(path, size)) return kNoFile;
    if (size > kZp2RomFileLimit) return kTooBig;
    std::vector<uint8_t> bytes = ReadWhole(path, size);
    // A file that has a size but cannot be opened or read arrives here empty and gets this text
    // too.
    if (!Zp2ToBigEndian(bytes)) return kNotRom;
    std::string why = WhyNotOurs(bytes);
    if (why.empty()) image = std::move(bytes);
    return why;
}

std::string Zp2CheckRom(const std::string& path) {
    std::vector<uint8_t> image;
    return LoadOurRom(path, image);
}

std::string Zp2InstallRom(const std::string& path) {
    std::vector<uint8_t> image;
    std::string why = LoadOurRom(path, image);
    // Returning before the write leaves an earlier copy untouched when the new file is refused.
    if (!why.empty()) return why;
    return Zp2WriteRomCopy(image);
}

std::string Zp2WriteRomCopy(const std::vector<uint8_t>& image) {
    std::error_code ec;
    // The error code keeps this call from throwing; success is judged by the write below.
    std::filesystem::create_directories(std::filesystem::path(kRomCopy).parent_path(), ec);
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (!Ship::WriteFileAtomically(kRomCopy, bytes)) return kNoCopy;
    return {};
}

std::vector<std::string> Zp2RomCandidates(const std::string& appFolder, const std::string& configuredPath) {
    std::vector<std::string> list{kRomCopy};
    if (!configuredPath.empty()) list.push_back(configuredPath);
    // An unreadable folder still leaves the fixed candidates. readdir promises no order, so which
    // of several ROM files in the folder is tried first is not defined.
    DIR* dir = opendir(appFolder.c_str());
    if (!dir) return list;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        const std::string ext = LowerExtension(name);
        if (ext == ".z64" || ext == ".n64" || ext == ".v64") list.push_back((std::filesystem::path(appFolder) / name).string());
    }
    closedir(dir);
    return list;
}

bool Zp2FindOurRom(const std::string& appFolder, const std::string& configuredPath, std::vector<uint8_t>& image,
                   std::string* from) {
    for (const std::string& path : Zp2RomCandidates(appFolder, configuredPath)) {
        // Only a file of the supported size can pass, so no other is read.
        uint64_t size = 0;
        // Archives are not opened on this route, even when the configured path names one.
        if (!FileSize(path, size) || size != kZp2RomSize) continue;
        std::vector<uint8_t> bytes = ReadWhole(path, size);
        if (!Zp2ToBigEndian(bytes) || !Zp2IsSupportedRom(bytes)) continue;
        image = std::move(bytes);
        if (from) *from = path;
        return true;
    }
    return false;
}

std::string Zp2NoRomText(const std::string& appFolder) {
    // The extensions named here match the ones Zp2RomCandidates looks for; change both together.
    return "You need your own copy of Zephrane 2.\n\nPut your Zephrane 2 (USA) ROM (.z64, .n64 or .v64) in:\n" +
           appFolder;
}
