// Finding, checking and installing the player's ROM. Every failure is a text
// for the caller to log or show; an empty text means success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The supported US release: exact size and its two header checksum words.
constexpr size_t kZp2RomSize = 12u * 1024 * 1024;
constexpr uint32_t kZp2RomCheck1 = 0x5CD4150B;  // big-endian word at offset 16
constexpr uint32_t kZp2RomCheck2 = 0x470CC2F1;  // big-endian word at offset 20
constexpr size_t kZp2RomCheck1Offset = 16;
constexpr size_t kZp2RomCheck2Offset = 20;
constexpr size_t kZp2RomNameOffset = 32;
constexpr size_t kZp2RomNameLength = 20;
constexpr size_t kZp2RomRegionOffset = 62;

// A single ROM file (or one archive entry) may be at most this big.
constexpr uint64_t kZp2RomFileLimit = 64ull * 1024 * 1024;
// An archive is read whole into memory; anything bigger is refused.
constexpr uint64_t kZp2ZipFileLimit = 1024ull * 1024 * 1024;

// The game's own big-endian copy, relative to the working folder.
extern const char* const kRomCopy;

enum class Zp2ByteOrder { None, Big, Swapped16, Reversed32 };

// Decides by the first four bytes; anything shorter than 64 bytes is no ROM.
Zp2ByteOrder Zp2DetectByteOrder(const uint8_t* bytes, size_t size);
// Turns the bytes into big-endian order in place; false when they are no ROM.
// A trailing partial pair or word stays as it is.
bool Zp2ToBigEndian(std::vector<uint8_t>& bytes);

// Size and both checksum words.
bool Zp2IsSupportedRom(const std::vector<uint8_t>& image);
// Why a big-endian image is not the supported ROM; empty when it is.
std::string WhyNotOurs(const std::vector<uint8_t>& image);
// Reads a ROM file or a .zip holding one; on success the big-endian image is
// moved into image.
std::string LoadOurRom(const std::string& path, std::vector<uint8_t>& image);
// Why the file is not the supported ROM; nothing is kept.
std::string Zp2CheckRom(const std::string& path);
// Checks the file and writes it, big-endian, to kRomCopy (durably, through a
// ".tmp" file). It does not load it.
std::string Zp2InstallRom(const std::string& path);

// The start-up candidates in the order they are tried: kRomCopy, the
// configured path, then the ROM files of the program's folder.
std::vector<std::string> Zp2RomCandidates(const std::string& appFolder, const std::string& configuredPath);
// The first candidate that is the supported ROM, moved into image (and its
// path into *from, when given); false when none is.
bool Zp2FindOurRom(const std::string& appFolder, const std::string& configuredPath, std::vector<uint8_t>& image,
                   std::string* from = nullptr);
// Writes a big-endian image to kRomCopy; the reason when it could not.
std::string Zp2WriteRomCopy(const std::vector<uint8_t>& image);
// The text shown when no candidate holds the supported ROM.
std::string Zp2NoRomText(const std::string& appFolder);

// Finds the ROM, unpacks its regions, installs it and fills the game's
// static data. configuredPath is the value of "Game.ROM" (empty when unset).
// A failure leaves the loaded ROM, its regions and the static data as they were.
std::string Zp2LoadRomData(const std::string& appFolder, const std::string& configuredPath);

// Starts the finding, reading and unpacking of Zp2LoadRomData on a thread of
// its own, so that it runs while start-up does other work; the next
// Zp2LoadRomData takes the result when its arguments are the same (else it
// waits for it, drops it and loads afresh). Nothing is installed or filled
// before that load, nor logged.
void Zp2PrefetchRomData(const std::string& appFolder, const std::string& configuredPath);
