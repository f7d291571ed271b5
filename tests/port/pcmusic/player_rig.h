// The PC music player on fake soundtrack files: each track a made-up signal
// of a chosen rate and length, the game's song request and its music request
// (func_8005C88C) played by the test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zp2test {

struct FakeTrack {
    int32_t rate = 44100;
    int32_t length = 44100;      // what the header says
    int32_t decodable = -1;      // frames it really gives (-1: length)
    // Sample of a channel at a position; constant 1000 unless set.
    std::function<int16_t(int64_t pos, int ch)> sample;
};

class PlayerRig {
public:
    // Fresh player in mode 0, seed 1; the PC set has tracks 1..16, ZP1 its
    // race tracks, each a fake of one second at 44,100 Hz unless the test
    // gives another with Track().
    PlayerRig();
    ~PlayerRig();
    PlayerRig(const PlayerRig&) = delete;
    PlayerRig& operator=(const PlayerRig&) = delete;

    // Sets the fake behind a track code (it gets a file if it had none).
    void Track(int code, FakeTrack t);
    // Removes a track's file.
    void NoFile(int code);
    // The game starts song (through its requested-song word).
    void Play(int song);
    // Mixes frames frames at rate into zeros, in blocks of block frames.
    std::vector<int16_t> Mix(int64_t frames, int32_t rate = 44100, int32_t block = 736);
    // Mixes into the given samples.
    void MixInto(std::vector<int16_t>& samples, int32_t rate);

    static std::string Path(int code);
    // How often each path was opened.
    std::map<std::string, int> opens;
};

// The songs the player asked the game for, and whether its lock was free at
// each call.
extern std::vector<int32_t> gAskedSongs;
extern bool gAskedWithLockHeld;
// Run inside the game's music request, as another thread's work might be.
extern std::function<void()> gWhileAsked;
// Opens counted while another thread could take the player's lock.
extern int gOpensWithoutLock;

}  // namespace zp2test
