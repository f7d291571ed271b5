// The game's pak calls over the pak store, and what the store reads of the game.
#include "port/input/pak_calls.h"

#include <cstring>
#include <mutex>

#include "game/frontend/frontend.h"
#include "port/input/pak_store.h"
#include "zp2_data.h"

namespace {

constexpr int32_t kOk = 0, kNoPak = 1, kInvalid = 5, kNoRoom = 7, kNoSlot = 8, kExists = 9;

// Address words are used as host pointers as they stand, so game memory has to be mapped at those
// same addresses in the low 4 GB. Nothing is checked; 0 becomes a null pointer.
template <typename T>
T* At(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t(address));
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The zero test must come first, as the second one reads through the handle. The status set by an
// open is not consulted.
bool BadHandle(uint32_t handle) { return handle == 0 || At<PakHandle>(handle)->channel != 0; }

// Builds a search key in the form of a stored note. used has to be 1 because PakSameNote matches
// used notes only; company keeps its low 16 bits.
PakNote Wanted(uint32_t company, uint32_t game, uint32_t name, uint32_t extension) {
    PakNote n;
    n.used = 1;
    n.company = uint16_t(company);
    n.game = game;
    std::memcpy(n.name.data(), At<uint8_t>(name), 16);
    std::memcpy(n.extension.data(), At<uint8_t>(extension), 4);
    return n;
}

int Find(const PakNote& wanted) {
    for (int i = 0; i < 16; ++i)
        if (PakSameNote(gPak[i], wanted)) return i;
    return -1;
}

bool IsGameNote(const PakNote& n) {
    const PakGameNote own = PakGameIdentity();
    return n.company == own.company && n.game == own.game && n.name == own.name && n.extension == own.extension;
}

// Copied as bytes, so the address need not be aligned.
void PutS32(uint32_t address, int32_t v) { std::memcpy(At<void>(address), &v, 4); }

}  // namespace

PakGameNote PakGameIdentity() {
    PakGameNote n;
    n.company = D_80093EC0;
    n.game = D_80093EC4;
    std::memcpy(n.extension.data(), D_80093EC8, 4);
    std::memcpy(n.name.data(), D_80093ECC, 16);
    return n;
}

uint32_t PakSaveStreamSize() { return uint32_t(func_800DD418(0)); }

extern "C" {

// Locks, then loads, as the calls below that touch notes do. Ports other than 0 are refused before
// the handle is written, so theirs stays as it was.
int32_t func_8008B858(uint32_t queue, uint32_t handle, int32_t channel) {
    Lock lock(gPakMutex);
    PakLoad();
    if (channel != 0) return kNoPak;
    PakHandle* h = At<PakHandle>(handle);
    std::memset(h->rest, 0, sizeof h->rest);
    h->status = 1;
    h->queue = queue;
    h->channel = 0;
    return kOk;
}

int32_t func_8008B248(uint32_t, uint32_t present) {
    *At<uint8_t>(present) = 1;
    return kOk;
}

// An existing note is left unchanged and its slot still goes to file, so the caller can go on with
// it. That slot index is the file number the read, write and state calls take.
int32_t func_800884E8(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension,
                      int32_t length, uint32_t file) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    // Codes both 0 read back as an empty slot: the note would vanish at the next start.
    if (length <= 0 || ((company & 0xFFFF) == 0 && game == 0)) return kInvalid;
    const PakNote wanted = Wanted(company, game, name, extension);
    if (int slot = Find(wanted); slot >= 0) {
        PutS32(file, slot);
        return kExists;
    }
    // In 64 bits: the console's length + 255 wrapped for the largest lengths.
    const int64_t pages = (int64_t(length) + 255) / 256;
    if (pages + PakUsedPages() > kPakDataPages) return kNoRoom;
    for (int i = 0; i < 16; ++i) {
        if (gPak[i].used) continue;
        gPak[i] = wanted;
        // The size is rounded up to whole pages and zeroed: a length of 300 gives 2 pages, and the
        // state call then reports 512 bytes.
        gPak[i].data.assign(size_t(pages) * 256, 0);
        PutS32(file, i);
        PakSave();
        return kOk;
    }
    return kNoSlot;
}

int32_t func_8008A288(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    const int slot = Find(Wanted(company, game, name, extension));
    if (slot < 0) return kInvalid;
    // The game deletes its own note before writing one of another size; a
    // crash or a failed create in between would lose the save, so copy it first.
    if (IsGameNote(gPak[slot])) PakBackup();
    gPak[slot] = PakNote{};
    PakSave();
    return kOk;
}

// Serves both directions: a nonzero write copies the buffer into the note, 0 copies the note out.
// A length of 0 passes the checks and copies nothing.
int32_t func_8008A994(uint32_t handle, int32_t file, int32_t write, int32_t offset, int32_t length, uint32_t buffer) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    // The console let -1 through and summed in 32 bits.
    if (file < 0 || file > 15 || offset < 0 || length < 0 || offset % 32 != 0 || length % 32 != 0) return kInvalid;
    PakNote& n = gPak[file];
    if (!n.used || int64_t(offset) + length > int64_t(n.data.size())) return kInvalid;
    if (write) {
        std::memcpy(n.data.data() + offset, At<void>(buffer), size_t(length));
        // Each write call rewrites the whole image. The result is not passed on, so with a
        // read-only file the game carries on with the notes in memory.
        PakSave();
    } else {
        std::memcpy(At<void>(buffer), n.data.data() + offset, size_t(length));
    }
    return kOk;
}

int32_t func_8008AD98(uint32_t handle, int32_t file, uint32_t state) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    if (file < 0 || file > 15 || !gPak[file].used) return kInvalid;
    const PakNote& n = gPak[file];
    PakNoteState s;
    s.size = uint32_t(n.data.size());
    s.game = n.game;
    s.company = n.company;
    std::memcpy(s.extension, n.extension.data(), 4);
    std::memcpy(s.name, n.name.data(), 16);
    // The game's address may be unaligned, so the struct is filled on the stack and copied whole.
    std::memcpy(At<void>(state), &s, sizeof s);
    return kOk;
}

int32_t func_8008B088(uint32_t handle, uint32_t company, uint32_t game, uint32_t name, uint32_t extension,
                      uint32_t file) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    const int slot = Find(Wanted(company, game, name, extension));
    if (slot < 0) return kInvalid;
    PutS32(file, slot);
    return kOk;
}

int32_t func_8008B5B8(uint32_t handle, uint32_t bytes) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    // Notes take whole pages, so the free space drops in steps of 256 bytes.
    PutS32(bytes, kPakDataBytes - 256 * PakUsedPages());
    return kOk;
}

int32_t func_8008B708(uint32_t handle, uint32_t maximum, uint32_t used) {
    Lock lock(gPakMutex);
    PakLoad();
    if (BadHandle(handle)) return kNoPak;
    int32_t count = 0;
    for (const PakNote& n : gPak) count += n.used;
    PutS32(maximum, 16);
    PutS32(used, count);
    return kOk;
}

int32_t func_8008CCE8(uint32_t, uint32_t, int32_t) { return kNoPak; }
int32_t func_8008CA00(uint32_t) { return kOk; }
int32_t func_8008C898(uint32_t) { return kOk; }

}  // extern "C"
