/*
 * Provides low memory for audio tests, runs command lists and turns them back into readable text.
 * The arena maps one block below 2 GB and hands it out front to back, releasing it only as a
 * whole. The decoder splits both words of a command into fields and picks their meaning by opcode
 * and flags. The data memory helpers run short lists of their own through one shared scratch
 * block, so they also change the executor's buffer settings.
 */
#include "tests/support/audio_list.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zp2test {

LowArena::LowArena(size_t bytes) : size_(bytes) {
    // MAP_32BIT keeps the block in the low 2 GB, so Addr can cut a pointer to 32 bits without
    // losing anything. Anonymous pages start zeroed, which the record builders rely on.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("no memory below 2 GB for the audio arena");
    base_ = static_cast<uint8_t*>(p);
}

// Unmaps the whole block, so pointers and address words taken from this arena must not be used
// afterwards.
LowArena::~LowArena() { munmap(base_, size_); }

void* LowArena::Take(size_t bytes) {
    // Rounds up to the next multiple of 16: with 20 bytes used, the next piece starts at offset
    // 32. A request that does not fit throws before used_ changes.
    size_t at = (used_ + 15) & ~size_t(15);
    if (at + bytes > size_) throw std::runtime_error("audio arena full");
    used_ = at + bytes;
    return base_ + at;
}

void AudioList::Run() const { zp2_audio_run_task(commands_.data(), int32_t(commands_.size())); }

namespace {

std::string Flags(uint8_t op, uint8_t f) {
    std::string out;
    auto add = [&](const char* n) { out += (out.empty() ? "" : "|") + std::string(n); };
    if (f & kAudioFirst) add("first");
    // Bit 0x02 has two meanings: the left channel for SetVolume, a loop for the other commands.
    if (f & 0x02) add(op == kAudioSetVolume ? "left" : "loop");
    if (f & kAudioVolume) add("volume");
    if (f & kAudioAux) add("aux");
    return out;
}

std::string Hex(int64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

}  // namespace

std::vector<NamedAudioCommand> DecodeAudioList(const AudioCommand* commands, size_t count) {
    std::vector<NamedAudioCommand> out;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t w0 = commands[k].w0, w1 = commands[k].w1;
        // The first word holds the opcode in bits 24 to 31, flags in bits 16 to 23 and a 16-bit
        // field below. Commands with a 24-bit field use the flag bits as part of it.
        const uint8_t op = uint8_t(w0 >> 24), f = uint8_t(w0 >> 16);
        const uint16_t lo0 = uint16_t(w0), hi1 = uint16_t(w1 >> 16), lo1 = uint16_t(w1);
        NamedAudioCommand c;
        std::vector<std::pair<const char*, std::string>> shown;
        // Keeps the number in args and its printed form in shown, so both lists stay in the same
        // order.
        auto arg = [&](const char* n, int64_t v, bool hex) {
            c.args.push_back(v);
            shown.emplace_back(n, hex ? Hex(v) : std::to_string(v));
        };
        // Cleared for commands whose flag byte is not shown, including those where it is the top
        // of a 24-bit address or size and would print as false flags.
        bool flagged = true;
        switch (op) {
            case kAudioDecodeAdpcm: c.name = "DecodeAdpcm"; arg("state", w1, true); break;
            case kAudioClearBuffer: c.name = "ClearBuffer"; flagged = false; arg("at", w0 & 0xFFFFFF, true); arg("bytes", lo1, false); break;
            case kAudioEnvelopeMix: c.name = "EnvelopeMix"; arg("state", w1, true); break;
            case kAudioLoadBuffer: c.name = "LoadBuffer"; flagged = false; arg("from", w1, true); break;
            case kAudioResample: c.name = "Resample"; arg("pitch", lo0, true); arg("state", w1, true); break;
            case kAudioSaveBuffer: c.name = "SaveBuffer"; flagged = false; arg("to", w1, true); break;
            case kAudioSegment: c.name = "Segment"; flagged = false; break;
            case kAudioSetBuffer:
                c.name = "SetBuffer";
                // The aux flag changes the three fields from input, output and size to three
                // further buffer addresses.
                if (f & kAudioAux) {
                    arg("dryRight", lo0, true); arg("wetLeft", hi1, true); arg("wetRight", lo1, true);
                } else {
                    arg("in", lo0, true); arg("out", hi1, true); arg("bytes", lo1, false);
                }
                break;
            case kAudioSetVolume:
                c.name = "SetVolume";
                // Aux is tested before volume, so a command with both flags is shown as dry and
                // wet. With neither flag it is a ramp target, and the second word is a signed
                // 32-bit rate.
                if (f & kAudioAux) {
                    arg("dry", int16_t(lo0), false); arg("wet", int16_t(lo1), false);
                } else if (f & kAudioVolume) {
                    arg("volume", int16_t(lo0), false);
                } else {
                    arg("target", int16_t(lo0), false); arg("rate", int32_t(w1), false);
                }
                break;
            case kAudioMoveData: c.name = "MoveData"; flagged = false; arg("from", w0 & 0xFFFFFF, true); arg("to", hi1, true); arg("bytes", lo1, false); break;
            case kAudioLoadCodebook: c.name = "LoadCodebook"; flagged = false; arg("bytes", w0 & 0xFFFFFF, false); arg("from", w1, true); break;
            // The gain is signed: a low half of 0xC000 prints as -16384, and a second word of
            // 0x01400440 prints as in=0x140 out=0x440.
            case kAudioMix: c.name = "Mix"; flagged = false; arg("gain", int16_t(lo0), false); arg("in", hi1, true); arg("out", lo1, true); break;
            case kAudioInterleave: c.name = "Interleave"; flagged = false; arg("left", hi1, true); arg("right", lo1, true); break;
            case kAudioPoleFilter: c.name = "PoleFilter"; arg("gain", int16_t(lo0), false); arg("state", w1, true); break;
            case kAudioSetLoop: c.name = "SetLoop"; flagged = false; arg("at", w1, true); break;
            case kAudioLoadSwapped16: c.name = "LoadSwapped16"; flagged = false; arg("from", w1, true); break;
            // Unknown opcodes keep both raw words, so nothing of the command is lost.
            default: c.name = "Unknown"; flagged = false; arg("w0", w0, true); arg("w1", w1, true); break;
        }
        if (flagged) c.flags = Flags(op, f);
        c.text = c.name;
        if (!c.flags.empty()) c.text += " " + c.flags;
        for (auto& [n, v] : shown) c.text += std::string(" ") + n + "=" + v;
        out.push_back(std::move(c));
    }
    return out;
}

namespace {

// Scratch below 2 GB for the load and save that reach the data memory.
uint8_t* Scratch() {
    // Mapped once on first use and kept until the process ends. Its 64 KB covers the largest
    // 16-bit byte count.
    static uint8_t* s = [] {
        void* p = mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) std::abort();
        return static_cast<uint8_t*>(p);
    }();
    return s;
}

}  // namespace

std::vector<uint8_t> PeekDmemBytes(uint16_t address, uint16_t bytes) {
    uint8_t* s = Scratch();
    // Save takes its source and size from the preceding SetBuffer, whose input field plays no part
    // here, so the order matters.
    AudioList().SetBuffer(0, address, bytes).Save(LowArena::Addr(s)).Run();
    return std::vector<uint8_t>(s, s + bytes);
}

std::vector<int16_t> PeekDmem(uint16_t address, uint16_t samples) {
    // The byte count is 16 bits wide, so samples must not exceed 32767.
    std::vector<uint8_t> b = PeekDmemBytes(address, uint16_t(2 * samples));
    std::vector<int16_t> out(samples);
    std::memcpy(out.data(), b.data(), 2 * size_t(samples));
    return out;
}

void PokeDmem(uint16_t address, const std::vector<int16_t>& samples) {
    // The load copies whole 8-byte units: keep what lies after the samples.
    uint16_t bytes = uint16_t(2 * samples.size());
    // Three samples are 6 bytes and round up to 8, so the last 2 bytes are read first and written
    // back unchanged.
    uint16_t whole = uint16_t((bytes + 7) & ~7);
    // This read must come before the samples are placed, because it goes through the same scratch
    // block and would overwrite them.
    std::vector<uint8_t> keep = PeekDmemBytes(address, whole);
    uint8_t* s = Scratch();
    std::memcpy(s, keep.data(), whole);
    std::memcpy(s, samples.data(), bytes);
    AudioList().SetBuffer(address, 0, bytes).Load(LowArena::Addr(s)).Run();
}

}  // namespace zp2test
