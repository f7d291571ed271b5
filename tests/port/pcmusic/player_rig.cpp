/*
 * Stands in for the soundtrack files and the game around the PC music player. The rig fills the
 * player's file table with made-up paths and installs FakeOpen, which turns such a path into a
 * decoder computing its samples. Play sets the requested song before calling the player, which
 * reads it back through Zp2PcMusicRequestedSong; func_8005C88C records what the player asks of the
 * game. The state is global, so only one rig may live at a time, and its constructor clears what
 * an earlier test left.
 */
#include "tests/port/pcmusic/player_rig.h"

#include <memory>
#include <thread>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"

namespace zp2test {

std::vector<int32_t> gAskedSongs;
bool gAskedWithLockHeld = false;
std::function<void()> gWhileAsked;
int gOpensWithoutLock = 0;

namespace {

int32_t sRequested = -1;
PlayerRig* sRig = nullptr;
std::map<std::string, FakeTrack> sTracks;

class FakeDecoder : public PcmDecoder {
public:
    // Holds a copy, so giving the path another fake later does not change a decoder that is
    // already open.
    explicit FakeDecoder(const FakeTrack& t) : mT(t) {}
    int32_t Length() const override { return mT.length; }
    int32_t Rate() const override { return mT.rate; }
    int32_t Decode(int16_t* out, int32_t frames) override {
        // With decodable below length the data runs out before the header says so, as in a damaged
        // file.
        const int64_t end = mT.decodable >= 0 ? mT.decodable : mT.length;
        // Never more than 100 frames a call: the player must ask again.
        int64_t n = std::min<int64_t>({frames, end - mPos, 100});
        if (n <= 0) return 0;
        for (int64_t i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out[2 * i + ch] = mT.sample ? mT.sample(mPos + i, ch) : int16_t(1000);
        mPos += n;
        return int32_t(n);
    }

private:
    FakeTrack mT;
    int64_t mPos = 0;
};

// Whether another thread could take the player's lock now.
bool LockFreeForOthers() {
    bool taken = false;
    // A helper thread does the trying, because a try from the thread that holds the lock would not
    // tell what others can do.
    std::thread([&] {
        taken = Zp2PcMusicLock().try_lock();
        if (taken) Zp2PcMusicLock().unlock();
    }).join();
    return taken;
}

std::unique_ptr<PcmDecoder> FakeOpen(const std::string& path, int* error) {
    // Counted before the lookup, so failed opens count too.
    if (sRig) ++sRig->opens[path];
    if (LockFreeForOthers()) ++gOpensWithoutLock;
    auto it = sTracks.find(path);
    if (it == sTracks.end()) {
        *error = 6;
        return nullptr;
    }
    *error = 0;
    return std::make_unique<FakeDecoder>(it->second);
}

void SetFile(int code, const std::string& path) {
    std::lock_guard lock(Zp2PcMusicLock());
    // A code is the set times 100 plus the track: 102 goes to files[1][2].
    Zp2PcMusicSetsLocked().files[size_t(code / 100)][size_t(code % 100)] = path;
}

}  // namespace

PlayerRig::PlayerRig() {
    sRig = this;
    sTracks.clear();
    gAskedSongs.clear();
    gAskedWithLockHeld = false;
    gWhileAsked = nullptr;
    gOpensWithoutLock = 0;
    sRequested = -1;
    {
        std::lock_guard lock(Zp2PcMusicLock());
        Zp2PcMusicSetsLocked() = PcMusicSets{};
    }
    Zp2PcMusicReset();
    Zp2PcMusicSeed(1);
    Zp2PcMusicSetOpener(FakeOpen);
    for (int t = 1; t <= 16; ++t) Track(t, {});
    for (int t : {2, 3, 4, 5, 6, 7, 8, 11}) Track(100 + t, {});
}

PlayerRig::~PlayerRig() {
    Zp2PcMusicReset();
    Zp2PcMusicSetOpener(nullptr);
    sRig = nullptr;
}

std::string PlayerRig::Path(int code) { return "/fake/" + std::to_string(code) + ".ogg"; }

void PlayerRig::Track(int code, FakeTrack t) {
    sTracks[Path(code)] = std::move(t);
    SetFile(code, Path(code));
}

// Only the player's path is emptied; the fake stays known under it.
void PlayerRig::NoFile(int code) { SetFile(code, ""); }

void PlayerRig::Play(int song) {
    sRequested = song;
    zp2_pcm_play();
}

std::vector<int16_t> PlayerRig::Mix(int64_t frames, int32_t rate, int32_t block) {
    std::vector<int16_t> all(2 * size_t(frames));
    for (int64_t at = 0; at < frames; at += block) {
        // The last block may be shorter: 1,000 frames in blocks of 736 give 736 and then 264.
        const int32_t n = int32_t(std::min<int64_t>(block, frames - at));
        zp2_pcm_mix(all.data() + 2 * at, n, rate);
    }
    return all;
}

void PlayerRig::MixInto(std::vector<int16_t>& samples, int32_t rate) {
    zp2_pcm_mix(samples.data(), int32_t(samples.size() / 2), rate);
}

}  // namespace zp2test

int32_t Zp2PcMusicRequestedSong() { return zp2test::sRequested; }

extern "C" void func_8005C88C(int32_t song) {
    zp2test::gAskedSongs.push_back(song);
    if (Zp2PcMusicLock().try_lock()) Zp2PcMusicLock().unlock();
    else zp2test::gAskedWithLockHeld = true;
    // Runs after the song is recorded and the trial lock is given back.
    if (zp2test::gWhileAsked) zp2test::gWhileAsked();
}
