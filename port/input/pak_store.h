// The controller pak of port 0: a table of sixteen notes in memory, kept on
// disk as a standard 32 KiB pak image (the kind emulators and pak readers
// use), with dated backups and the one-time conversion of our older file.
// The game's pak calls and the options window both reach it under one lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct PakNote {
    uint8_t used = 0;
    uint16_t company = 0;
    uint32_t game = 0;
    std::array<uint8_t, 16> name{};      // pak character set, kept as it came
    std::array<uint8_t, 4> extension{};  // the same
    std::vector<uint8_t> data;           // its length is the note's size
};
using PakTable = std::array<PakNote, 16>;

constexpr size_t kPakImageSize = 32768;
constexpr size_t kPakPageSize = 256;
constexpr int kPakFirstDataPage = 5;
constexpr int kPakPages = 128;
constexpr int kPakDataPages = kPakPages - kPakFirstDataPage;  // 123
constexpr size_t kPakDexDriveSize = 36928;
constexpr size_t kPakDexDriveHeader = 4160;
constexpr int kPakDataBytes = kPakDataPages * int(kPakPageSize);  // 31,488
// The older file's notes are no larger than a whole pak.
constexpr uint32_t kPakOldMaxLength = kPakDataBytes;
constexpr const char* kOldPakPath = "zp2_controller_pak.sav";
constexpr const char* kOldPakDone = "saves/zp2_controller_pak.sav.old";
constexpr const char* kPakBackups = "saves/backups";

// All guarded by gPakMutex; the operations below nest, so it is recursive.
extern PakTable gPak;
extern std::recursive_mutex gPakMutex;
extern bool gPakLoaded;

// Pages a note takes: a part page counts whole.
int PakPages(const PakNote& note);
// Both used, with equal codes, name and extension.
bool PakSameNote(const PakNote& a, const PakNote& b);
// Pages held by the used notes.
int PakUsedPages();

// File bytes (a DexDrive file too) to a table; false with the reason when
// they are no pak image: too small leaves the table untouched, damaged empties it.
bool PakParse(const std::vector<uint8_t>& bytes, PakTable& table, std::string* error);
// Whether the bytes are exactly an image, or a DexDrive file holding one.
bool PakImageSized(const std::vector<uint8_t>& bytes);
// The 32,768-byte image, packed from page 5 in slot order.
std::vector<uint8_t> PakImage(const PakTable& table);
// Clears the notes the image would have no room for, saying so for each;
// answers how many. `source` names the file they came from.
int PakLeaveOut(PakTable& table, const std::string& source);

// At most `limit` bytes: by default enough to tell every kind of image file
// apart, never a huge load. True for an empty file.
constexpr size_t kPakReadLimit = kPakDexDriveSize + 1;
// The longest older file: the magic and sixteen whole records.
constexpr size_t kOldPakMaxSize = 8 + 16 * (31 + size_t(kPakOldMaxLength));
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, size_t limit = kPakReadLimit);
// Through "<path>.tmp", flushed, renamed over the path; on failure the
// target stays as it was.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads the image file once per process (or converts the older file).
void PakLoad();
// Writes the table to the image file; false (logged) when it could not.
bool PakSave();
// Copies the image file as it lies on disk to a dated backup, keeping the
// five newest; false when there was nothing to copy or the copy failed.
bool PakBackup();
// The older single-file format to a table (the game's own note converted);
// false when the bytes do not start with its magic.
bool PakLoadOld(const std::vector<uint8_t>& bytes, PakTable& table);
// Brings the game's note from the older file to the form the game writes.
void PakMigrateGame(PakNote& note);

// What the store needs of the game (defined beside the pak calls): the
// identity of its save note, and the size of its save stream.
struct PakGameNote {
    uint16_t company;
    uint32_t game;
    std::array<uint8_t, 16> name;
    std::array<uint8_t, 4> extension;
};
PakGameNote PakGameIdentity();
uint32_t PakSaveStreamSize();
