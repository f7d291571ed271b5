// The game's audio manager on the main thread: the synthesizer, the music and
// effect players on one audio heap, the banks and music table from the ROM,
// one audio frame per retrace, and the sample cache the voices read through.
#include <cstring>

#include "audiolib/entry_points.h"
#include "audiolib/seq_player.h"
#include "audiolib/sound_player.h"
#include "audiolib/synth.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/ultra/devices.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

// Builds one frame of sound ahead and plays it a step later. func_8005C0BC sets up the heap,
// players, banks and music table, and must run first. func_8005C688 then has the synthesizer write
// a command list, during which voices ask func_8005BDF0 for sample data; func_8005C538 waits for
// those ROM reads, starts the task and advances the counters. The frame number D_801816A8 stamps
// cached pieces, and D_800927D8 counts the reads still to be collected.
constexpr s32 kAudioHeapBytes = 46080;
constexpr u32 kListBytes = 20000;
constexpr s32 kOutBufferBytes = 2048;
constexpr s32 kTaskBytes = 64;
constexpr u32 kPieceBytes = 768;
constexpr s32 kPieces = 95;  // of the 96 records; the last is never used
constexpr u32 kAudioLength = 0xA4500004;

// Laid over D_801816B0, so its links are 32-bit game words. Once set up, a piece rests in one of
// two lists: the used one, sorted by rom, or the free one.
struct SampleDmaBuffer {
    u32 next;
    u32 prev;
    u32 rom;       // of the piece's first byte (even)
    u32 lastUsed;  // audio frame
    u32 data;      // 768 bytes
};
static_assert(sizeof(SampleDmaBuffer) == 20 && sizeof(D_801816B0) == 96 * sizeof(SampleDmaBuffer));

struct SampleDmaState {
    u8 initialised;
    u8 pad[3];
    u32 firstUsed;
    u32 firstFree;
};
static_assert(sizeof(SampleDmaState) == sizeof(D_80181E30));

// Below 4 GB in the program's image, as the library's words need.
alignas(16) u8 sSilence[kPieceBytes + 16];
s32 sCommandCount;
bool sToldNoPiece = false;
bool sToldLongList = false;

SampleDmaState& State() { return *GamePtr<SampleDmaState>(GameWord(D_80181E30)); }
SampleDmaBuffer* Records() { return GamePtr<SampleDmaBuffer>(GameWord(D_801816B0)); }
SampleDmaBuffer* Rec(u32 word) { return GamePtr<SampleDmaBuffer>(word); }

// Stays within 0 to 2 for negative input too: -1 gives 2, where plain % would give -1.
s32 Mod3(s32 v) { return ((v % 3) + 3) % 3; }

u32 Host(u32 n64) { return GameWord(zp2_n64_to_pc(n64)); }

// A blocking ROM read on the start-up I/O record.
void ReadRom(u32 rom, u32 destination, u32 length) {
    func_8007BCA8();
    func_8008E518(GameWord(&D_8017F338), 0, 0, rom, destination, length, GameWord(&D_8017EFC8));
    // The completion arrives on the queue the sample reads also use, so it has to be collected
    // here or it would be counted as one of theirs.
    func_8007CD08(GameWord(&D_8017EFC8), 0, 1);
}

u32 ReadFile(u32 rom, s32 size) {
    const u32 file = func_8004D4A8(size);
    ReadRom(rom, file, u32(size));
    return file;
}

// The rows of the music table, when the ROM holds them all after the table.
void ReadMusicTable() {
    // The count is read into the song buffer as scratch space, so D_801808EC must be allocated
    // before this runs. Rows of 16 bytes start 8 bytes into the table.
    const u32 table = D_8004B680;
    ReadRom(table, D_801808EC, 4);
    const u32 count = GameLoad32(D_801808EC);
    u32 romSize = 0;
    zp2_rom(&romSize);
    // Worked out in 64 bits, because a corrupt count such as 0x10000000 times 16 would wrap to 0
    // in 32 and pass the check.
    const u64 end = u64(table & 0x0FFFFFFF) + 8 + u64(count) * 16;
    gZp2SongRows = 0;
    if (end > romSize) {
        zp2_log("[zp2] music: the ROM's music table of %u rows does not fit in the ROM; no song plays\n", count);
        return;
    }
    D_801808F8 = func_8004D4A8(s32(count * 16));
    ReadRom(table + 8, D_801808F8, count * 16);
    // Set last, so a nonzero row count means that the rows have been read.
    gZp2SongRows = count;
}

// The used record after which a piece starting at rom belongs, or 0 (the front).
u32 UsedBefore(u32 rom) {
    // With pieces at 100 and 868, a rom of 500 answers the record at 100 and a rom of 50 answers
    // 0. Equal addresses count as before.
    u32 passed = 0;
    for (u32 r = State().firstUsed; r && Rec(r)->rom <= rom; r = Rec(r)->next) passed = r;
    return passed;
}

// The head has to move while the record's next is still intact. The links are cleared afterwards
// because func_8005C010 may make the record the whole free list.
void UnlinkUsed(u32 r) {
    if (State().firstUsed == r) State().firstUsed = Rec(r)->next;
    func_8007DA18(r);
    Rec(r)->next = Rec(r)->prev = 0;
}

// Every piece is taken: the least recently used one whose frame's list has
// run (stamped before this frame), or 0 when all serve the list being built.
u32 OldestRun() {
    u32 best = 0;
    for (u32 r = State().firstUsed; r; r = Rec(r)->next)
        if (Rec(r)->lastUsed < D_801816A8 && (!best || Rec(r)->lastUsed < Rec(best)->lastUsed)) best = r;
    // Comes off the used list here, so the caller can insert it under its new address just like a
    // record from TakeFree.
    if (best) UnlinkUsed(best);
    return best;
}

u32 TakeFree() {
    const u32 r = State().firstFree;
    if (!r) return 0;
    State().firstFree = Rec(r)->next;
    func_8007DA18(r);
    Rec(r)->next = Rec(r)->prev = 0;
    return r;
}

// func_8007DA48 links behind an existing record, so the front of the list, which has none before
// it, is handled by hand.
void InsertUsed(u32 r, u32 after) {
    if (after) {
        func_8007DA48(r, after);
        return;
    }
    const u32 first = State().firstUsed;
    Rec(r)->prev = 0;
    Rec(r)->next = first;
    if (first) Rec(first)->prev = r;
    State().firstUsed = r;
}

// Fills the task's words in the order of the console's OSTask. A list and end of 0 give a task
// with no commands, which the silent frame uses.
void FillTask(u32 task, u32 list, u32 end) {
    u32* t = GamePtr<u32>(task);
    t[0] = kSpTaskAudio;
    t[1] = 0;
    t[2] = Host(0x800777C8);
    t[3] = 0x80077898 - 0x800777C8;
    t[4] = Host(0x800769A8);
    t[5] = 4096;
    t[6] = Host(0x80093F90);
    t[7] = (0x80094250 - 0x80093F90) & ~7u;
    t[kSpTaskData / 4] = list;
    t[kSpTaskSize / 4] = (end - list) & ~7u;
}

}  // namespace

u32 gZp2SongRows = 0;

extern "C" {

void func_8005C0BC() {
    // The queues come before the first ReadFile, which waits on D_8017EFC8.
    func_8007BCD8(GameWord(&D_8017EFC8), GameWord(D_8017F008), 200);
    func_8007BCD8(GameWord(&D_8017EFE8), GameWord(D_8017F328), 1);

    const u32 heap = GameWord(D_8017F378);
    func_8007DAD8(heap, func_8004D4A8(kAudioHeapBytes), kAudioHeapBytes);
    D_8017F434 = func_8004D4A8(s32(kListBytes));
    for (u32& task : D_8017F370) task = func_8004D4A8(kTaskBytes);
    for (u32& buffer : D_8017F438) buffer = func_8004D4A8(kOutBufferBytes);

    D_801808F0 = ReadFile(D_8004B670, s32(D_8004B674));
    D_801808F4 = ReadFile(D_8004B660, s32(D_8004B664));

    const s32 rate = func_800866E8(22050);
    // A sixtieth of a second of samples, rounded up to a multiple of 16: a rate of 22050 gives
    // 368, and the smallest frame is then 352.
    D_801808E0 = (((rate + 59) / 60) + 15) & ~15;
    D_801808E4 = D_801808E0 - 16;

    auto* synth = GamePtr<SynthConfig>(GameWord(D_8017F3D8));
    synth->maxVVoices = 44;
    synth->maxPVoices = 36;
    synth->maxUpdates = 256;
    synth->dmaNew = GameWord(reinterpret_cast<const void*>(&func_8005BF64));
    synth->heap = heap;
    synth->outputRate = rate;
    synth->fxType = 6;
    synth->params = GameWord(D_80092AB0);
    func_8007DAA4(GameWord(D_8017F388), GameWord(D_8017F3D8));

    auto* seq = GamePtr<CSeqPlayerConfig>(GameWord(D_8017F408));
    seq->maxVoices = 16;
    seq->maxEvents = 256;
    seq->maxChannels = 16;
    seq->debugFlags = 0;
    seq->heap = heap;
    seq->initOsc = seq->updateOsc = seq->stopOsc = 0;
    func_8007FBD8(D_800927E4, GameWord(D_8017F408));

    func_8007D8CC(D_801808F0, D_8004B678);
    D_800927EC = GameLoad32(D_801808F0 + 4);
    func_8007E9D8(D_800927E4, D_800927EC);
    for (s32 i = 0; i < 16; ++i) func_8007EA18(D_800927E4, i, 16 - i);

    auto* snd = GamePtr<SndPlayerConfig>(GameWord(D_8017F428));
    snd->maxSounds = 28;
    snd->maxEvents = 256;
    snd->heap = heap;
    func_800822DC(D_800927F0, GameWord(D_8017F428));

    func_8007D8CC(D_801808F4, D_8004B668);
    D_800927F4 = GameLoad32(D_801808F4 + 4);
    D_801808DC = GameLoad32(D_800927F4 + 12);

    // Has to stand before ReadMusicTable, which borrows this buffer.
    D_801808EC = func_8004D4A8(kSongBytes);
    ReadMusicTable();

    D_80092804 = D_80182EA8.musicVolume;
    func_8005C8EC(120, 0);

    // The sound slots: handle and state of each.
    for (SoundSlot& slot : D_80180908) {
        slot.handle = 0;
        slot.state = 0;
    }
    D_80092830 = D_80182EA8.effectsVolume;
    D_80092834 = D_80182EA8.speechVolume;
    D_80092838 = 1;
}

// The first call cuts the cache into pieces and chains them all as free. Each call hands out the
// same state, so the voices share one cache.
u32 func_8005BF64(u32 stateOut) {
    SampleDmaState& s = State();
    if (!s.initialised) {
        SampleDmaBuffer* r = Records();
        for (s32 i = 0; i < kPieces; ++i) {
            r[i].next = r[i].prev = 0;
            if (i > 0) func_8007DA48(GameWord(&r[i]), GameWord(&r[i - 1]));
            r[i].data = func_8004D4A8(s32(kPieceBytes));
        }
        s.firstUsed = 0;
        s.firstFree = GameWord(&r[0]);
        s.initialised = 1;
    }
    GameStore32(stateOut, GameWord(D_80181E30));
    return GameWord(reinterpret_cast<const void*>(&func_8005BDF0));
}

// Answers where the sample bytes will be, from a cached piece or by starting a ROM read. The
// pointer comes back before the read has finished; func_8005C538 waits for it before the task
// runs.
u32 func_8005BDF0(u32 address, s32 length, u32) {
    u32 r = State().firstUsed;
    for (; r && Rec(r)->rom <= address; r = Rec(r)->next) {
        SampleDmaBuffer* b = Rec(r);
        // The whole request must fit in one piece: for a piece at 1000, which ends at 1768,
        // address 1700 with length 60 hits and with length 80 misses.
        if (u64(address) + u64(s64(length)) <= u64(b->rom) + kPieceBytes) {
            b->lastUsed = D_801816A8;
            return b->data + (address - b->rom);
        }
    }
    r = TakeFree();
    if (!r) r = OldestRun();
    if (!r) {
        if (!sToldNoPiece) {
            sToldNoPiece = true;
            zp2_log("[zp2] audio: every sample buffer is in use; a voice reads silence\n");
        }
        return GameWord(sSilence);
    }
    SampleDmaBuffer* b = Rec(r);
    // Reads start on an even address, and the return adds the odd byte back: 1001 loads from 1000
    // and answers data + 1. rom must be set before InsertUsed, since it is the sort key.
    b->rom = address & ~1u;
    b->lastUsed = D_801816A8;
    InsertUsed(r, UsedBefore(b->rom));
    func_8008E518(GameWord(&D_8017F448[D_800927D8]), 0, 0, b->rom, b->data, kPieceBytes, GameWord(&D_8017EFC8));
    // Also picks the message record for the next read. A piece stamped this frame cannot be
    // retaken, so a frame starts at most 95 reads, within the queue's 200.
    D_800927D8 += 1;
    return b->data + (address & 1);
}

void func_8005C010() {
    for (u32 r = State().firstUsed; r;) {
        // Saved first, because UnlinkUsed clears the link.
        const u32 next = Rec(r)->next;
        // A piece stamped 10 is kept through frame 12 and freed at 13.
        if (Rec(r)->lastUsed + 2 < D_801816A8) {
            UnlinkUsed(r);
            const u32 first = State().firstFree;
            if (first)
                func_8007DA48(r, first);
            else
                State().firstFree = r;
        }
        r = next;
    }
}

void func_8005C538(s32) {
    // Nothing to play until func_8005C688 has built a first frame.
    if (D_800927F8 == 0) return;
    D_800927FC = s32(zp2_io_read32(kAudioLength) / 4);
    // Plays the buffer before the newest one, since the newest is only filled by the task started
    // below.
    const s32 played = Mod3(D_800927E0 - 1);
    func_80086848(D_8017F438[played], u32(s32(D_800927D0[played]) * 4));
    // Collects one completion per read started, so the samples are in place before the task uses
    // them.
    for (s32 i = 0; i < D_800927D8; ++i) func_8007CD08(GameWord(&D_8017EFC8), 0, 0);
    func_80086A44(D_80180884);
    func_80086BD4(D_80180884);
    func_8005C010();
    D_801816A8 += 1;
    // Switches to the other task record, so the next frame does not overwrite the one just
    // started.
    D_800927DC ^= 1;
    D_800927D8 = 0;
    D_800927E0 += 1;
}

void func_8005C688() {
    D_800927F8 = 1;
    const u32 list = D_8017F434;
    const s32 i = Mod3(D_800927E0);
    const u32 task = D_8017F370[D_800927DC & 1];

    // Makes the frame longer when less is left to play. At 368 a frame, 40 left gives 384, while
    // 100 left gives 320 and is raised to 352.
    s32 samples = ((D_801808E0 - D_800927FC + 40) & ~15) + 16;
    if (samples < D_801808E4) samples = D_801808E4;
    const u32 buffer = D_8017F438[i];
    // Keeps the buffer from ending exactly on an 8192-byte boundary, by adding 16 samples.
    if ((buffer + u32(samples) * 4) % 8192 == 0) samples += 16;
    D_800927D0[i] = s16(samples);
    D_801808E8 = buffer;

    // The writer stops at the area's end rather than run over the blocks after it.
    Zp2AudioListEnd(GamePtr<AudioCommand>(list + kListBytes));
    const u32 end = func_80082900(list, GameWord(&sCommandCount), buffer, samples);
    const bool cut = Zp2AudioListStopped();
    Zp2AudioListEnd(nullptr);
    if (cut) {
        if (!sToldLongList) {
            sToldLongList = true;
            zp2_log("[zp2] audio: the frame's command list passed its 20,000 bytes; the frame is silent\n");
        }
        // func_8005C538 still sends this buffer out, so it is cleared to keep old sound from being
        // heard again.
        std::memset(GamePtr(buffer), 0, size_t(samples) * 4);
        FillTask(task, 0, 0);
    } else {
        FillTask(task, list, end);
    }
    D_80180880 = end;
    D_80180884 = task;

    func_8005C9B4();
    func_8005D178();
}

}  // extern "C"
