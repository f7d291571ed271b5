// The PC music player: the Ogg track that stands in for the game's song,
// looped with a cross-fade and added into every output buffer, the music
// keys with their shuffle bags and history, and the muting of the game's
// music voices while a track plays.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "game/sound/sound.h"
#include "port/log/log.h"
#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"

namespace {

// Mode 0 plays the game's own songs, mode 1 follows the tune table, and modes 2 to 5 draw from
// shuffled bags.
constexpr int kModes = 6;
constexpr size_t kHistory = 64;
constexpr int kVoices = 64;
constexpr double kLevel = 0.7;  // the track's level at the game's normal music volume

// One open track. Length and pos count stereo frames at the file's own rate, and pos reaching
// length is what marks the end.
struct Stream {
    std::unique_ptr<PcmDecoder> dec;
    int32_t length = 0;
    int32_t pos = 0;
    int32_t rate = 44100;

    bool Open() const { return dec != nullptr; }
    void Close() { *this = Stream{}; }
};

// Everything below is under the PC music lock unless said otherwise.
int sMode = 0;
int sTune = -1;        // the game's song started last
int sStreamTune = -1;  // the song the playing track replaces
// A track code, set x 100 + track. It outlives the stream, so it says what plays only while
// StreamReplaces holds.
int sTrack = 0;
int sAsked = -1;  // song asked for by a key in mode 0
int sWant = -1;   // song to ask the game for at the next mix
bool sLoop = true;
bool sPaused = false;
std::atomic<bool> sMute{false};  // read by the command-list execution without the lock
float sGain = 0;
// While above 0, this level is used in place of sGain.
float sHold = 0;
int sUserVol = 100;
std::atomic<int> sStarts{0};  // polled by the options window without the lock
// Codes played, oldest first; sAt is the index of the current one, or -1 when there is none.
std::vector<int> sPast;
int sAt = -1;
// Codes still to be drawn in each mode, taken from the back.
std::vector<int> sBag[kModes];
int sLastDrawn = 0;
Stream sA, sB;
std::vector<int16_t> sBufA, sBufB;
int64_t sTrackFrames = 0;  // output frames mixed since the track began
bool sLevelLogged = false;
bool sFadeTried = false;  // the next track was asked for in this fade (opened or not)
double sTestTime = 0;

// The voice table: only the game's main thread touches it.
uint32_t sStates[kVoices];
bool sIsMusic[kVoices];
int sVoices = 0;

std::mt19937 sRng(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
PcmOpener sOpener = nullptr;

bool IsRaceSong(int song) {
    return song == 0 || song == 1 || (song >= 8 && song <= 15) || song == 19 || song == 20;
}

// The Ogg file of a track code, or empty.
const std::string& FileOf(int code) {
    static const std::string kNone;
    const int set = code / 100, track = code % 100;
    if (code <= 0 || set >= kPcSets || track < 1 || track >= kPcSlots) return kNone;
    return Zp2PcMusicSetsLocked().files[size_t(set)][size_t(track)];
}

const char* SetName(int code) { return kPcSetNames[std::clamp(code / 100, 0, 4)]; }

// The old stream is closed first, so a failure leaves s closed.
bool OpenStream(Stream& s, int code) {
    s.Close();
    const std::string& path = FileOf(code);
    if (path.empty()) return false;
    int error = 0;
    s.dec = sOpener ? sOpener(path, &error) : Zp2OpenOggFile(path, &error);
    if (!s.dec) {
        zp2_log("[zp2] PC music: cannot open %s (stb_vorbis error %d)\n", path.c_str(), error);
        return false;
    }
    s.length = s.dec->Length();
    s.rate = s.dec->Rate();
    return true;
}

void CloseStreams() {
    sA.Close();
    sB.Close();
}

bool StreamReplaces() { return sA.Open() && sStreamTune >= 0; }

void BeganTrack() {
    sTrackFrames = 0;
    sLevelLogged = false;
    sFadeTried = false;
}

// Drops whatever lies ahead of the current entry before adding: at index 2 of five entries, two
// are cut and the new code becomes index 3. Beyond 64 the oldest goes.
void AddHistory(int code) {
    sPast.resize(size_t(sAt + 1));
    sPast.push_back(code);
    if (sPast.size() > kHistory) sPast.erase(sPast.begin());
    sAt = int(sPast.size()) - 1;
}

// Every code in the bag comes up once before the bag is refilled. The result is 0 when the mode
// has no tracks.
int Draw(int mode) {
    std::vector<int>& bag = sBag[mode];
    if (bag.empty()) {
        bag = ModeTracksLocked(mode);
        std::shuffle(bag.begin(), bag.end(), sRng);
        // A refill never starts with the code just drawn.
        if (bag.size() >= 2 && bag.back() == sLastDrawn) std::swap(bag.front(), bag.back());
    }
    if (bag.empty()) return 0;
    const int code = bag.back();
    bag.pop_back();
    sLastDrawn = code;
    return code;
}

// What follows the playing track when it ends or fades out.
int NextPick() {
    if (sMode == 1 && sStreamTune >= 0 && sStreamTune < 32) {
        const PcTune& e = Zp2PcMusicSetsLocked().table[size_t(sStreamTune)];
        if (e.alternative > 0 && !FileOf(e.alternative).empty()) {
            if (sTrack == e.track) return e.alternative;
            if (sTrack == e.alternative) return e.track;
        }
    }
    return sTrack;
}

// In mode 0 a song asked for by key counts as current before the game has started it, so another
// press works from the new song. 0 means there is nothing to name.
int CurrentCode() {
    if (StreamReplaces()) return sTrack;
    if (sMode == 0) {
        const int song = sAsked >= 0 ? sAsked : sTune;
        if (IsRaceSong(song)) return 400 + song;
    }
    return 0;
}

// Starts the track that replaces song t, or returns false with the streams closed and the game's
// voices unmuted. That state is set up first, so each early return is already correct. Mode 1 can
// replace any song in the table; the bag modes replace race songs only.
bool StartStream(int t) {
    CloseStreams();
    sStreamTune = -1;
    sMute = false;
    sPaused = false;
    if (t < 0 || t > 31 || sMode == 0) return false;
    int code = 0;
    if (sMode == 1) {
        const PcTune& e = Zp2PcMusicSetsLocked().table[size_t(t)];
        if (FileOf(e.track).empty()) return false;
        code = e.track;
        // With an alternative on disk, each of the two is picked half the time.
        if (e.alternative > 0 && !FileOf(e.alternative).empty() && (sRng() & 1)) code = e.alternative;
        sLoop = e.loops != 0;
    } else {
        if (!IsRaceSong(t)) return false;
        code = Draw(sMode);
        if (code == 0) return false;
        sLoop = true;
    }
    sTrack = code;
    if (!OpenStream(sA, code)) return false;
    // Other songs, such as 22 in the default table, are replaced too but stay out of the history
    // and the start count.
    if (IsRaceSong(t)) {
        AddHistory(code);
        ++sStarts;
    }
    // Set only after the stream has opened, so the game's song is not silenced with nothing in its
    // place.
    sStreamTune = t;
    sMute = true;
    BeganTrack();
    zp2_log("[zp2] PC music: tune %d -> %s track %02d %s\n", t, SetName(code), code % 100,
            Zp2PcMusicTrackName(code).c_str());
    return true;
}

bool KeysAllowed() {
    if (sMode == 0) return StreamReplaces() ? sTrack != 0 : CurrentCode() != 0;
    return StreamReplaces() && IsRaceSong(sStreamTune);
}

// Switches to a code without touching the history, which is the caller's job. A game song is only
// noted in sWant for zp2_pcm_mix to request. A PC track keeps sStreamTune, so it goes on replacing
// the same song.
bool PlayCode(int code, const char* reason) {
    if (code >= 400 && code <= 499) {
        const int song = code - 400;
        sAsked = sWant = song;
        sPaused = false;
        sMute = false;
        zp2_log("[zp2] music: %s: N64 tune %d %s\n", reason, song, Zp2PcMusicTrackName(code).c_str());
        return true;
    }
    // Code 0 or a missing file ends here, and the current track plays on undisturbed.
    if (FileOf(code).empty()) return false;
    // sB may hold the track that the old one was fading into.
    sB.Close();
    if (!OpenStream(sA, code)) {
        CloseStreams();
        sStreamTune = -1;
        sPaused = false;
        sMute = false;
        return false;
    }
    sPaused = false;
    sTrack = code;
    BeganTrack();
    zp2_log("[zp2] PC music: %s: %s track %02d %s\n", reason, SetName(code), code % 100,
            Zp2PcMusicTrackName(code).c_str());
    return true;
}

// After steps back, goes forward through the history before drawing anything new.
int NextLocked() {
    if (!KeysAllowed()) return 0;
    if (sAt + 1 < int(sPast.size())) {
        const bool ok = PlayCode(sPast[size_t(sAt + 1)], "next");
        // The position moves even if the track failed to open, so the next press gets past it.
        ++sAt;
        return ok;
    }
    const int current = CurrentCode();
    int code = Draw(sMode);
    // A code equal to the current one is redrawn once. If it comes up again, as in a mode with a
    // single track, the press does nothing.
    if (code == current) code = Draw(sMode);
    if (code == current) code = 0;
    if (!PlayCode(code, "next")) return 0;
    AddHistory(code);
    return 1;
}

// Decodes n frames into buf from p0 on; a short read ends the stream there.
void DecodeInto(Stream& s, std::vector<int16_t>& buf, size_t from, int32_t n) {
    int32_t got = 0;
    while (got < n) {
        const int32_t r = s.dec->Decode(buf.data() + 2 * (from + size_t(got)), n - got);
        if (r <= 0) break;
        got += r;
    }
    std::fill(buf.begin() + ptrdiff_t(2 * (from + size_t(got))), buf.begin() + ptrdiff_t(2 * (from + size_t(n))), 0);
    if (got < n) s.pos = s.length;
    else s.pos += n;
}

// Read once. A positive value makes zp2_pcm_mix move to the next track after that many seconds of
// output.
double MusicTestSeconds() {
    static const double seconds = [] {
        const char* v = std::getenv("ZP2_MUSIC_TEST");
        return v ? std::strtod(v, nullptr) : 0.0;
    }();
    return seconds;
}

void MixLocked(int16_t* out, int32_t frames, int32_t rate) {
    if (frames <= 0 || !sA.Open() || sPaused) return;
    // A file with at least twice the output rate is halved by averaging pairs of frames: 44100 Hz
    // into 22050 Hz gives k = 2.
    const int32_t k = int64_t(sA.rate) >= 2 * int64_t(rate) ? 2 : 1;
    const int32_t n = frames * k;
    const int64_t p0 = sA.pos;
    if (sBufA.size() < 2 * size_t(n)) sBufA.resize(2 * size_t(n));
    DecodeInto(sA, sBufA, 0, n);

    // The last three seconds of a long loop fade into its next pick.
    bool fade = false;
    const int64_t fadeLength = 3 * int64_t(sA.rate);
    // The frame where the fade starts: a 60 s file at 44100 Hz has 2646000 frames and fades from
    // 2513700. Loops of 9 s or less do not fade.
    const int64_t f = int64_t(sA.length) - fadeLength;
    if (sLoop && int64_t(sA.rate) * 9 < int64_t(sA.length) && f < p0 + n) {
        // A next track that will not open is tried once, not on every block.
        if (!sB.Open() && !sFadeTried && sStreamTune >= 0) {
            sFadeTried = true;
            OpenStream(sB, NextPick());
        }
        if (sB.Open()) {
            if (sBufB.size() < 2 * size_t(n)) sBufB.resize(2 * size_t(n));
            // Frames of this block before the fade starts. With f 100 frames ahead and n = 512, sB
            // gets 100 silent frames and 412 decoded ones, so its first sample falls exactly on f.
            // Later blocks get no zeros.
            const int32_t zeros = int32_t(std::clamp<int64_t>(f - p0, 0, n));
            std::fill(sBufB.begin(), sBufB.begin() + 2 * zeros, 0);
            DecodeInto(sB, sBufB, size_t(zeros), n - zeros);
            fade = true;
        }
    }

    const double gain = sHold > 0 ? sHold : sGain;
    // At the full setting of 100 and a gain of 1 the factor is 0.7; a setting of 50 gives 0.35.
    const double c = sUserVol * (gain * kLevel) / 100;
    sTrackFrames += frames;
    if (!sLevelLogged && sTrackFrames >= 3 * int64_t(rate)) {
        sLevelLogged = true;
        zp2_log("[zp2] PC music: level %.3f (the game's music volume %.3f, held %.3f, setting %d%%)\n", c, sGain,
                sHold, sUserVol);
    }

    for (int32_t i = 0; i < frames; ++i) {
        double s[2] = {0, 0};
        for (int32_t m = 0; m < k; ++m) {
            const size_t j = size_t(i) * size_t(k) + size_t(m);
            if (!fade) {
                s[0] += sBufA[2 * j];
                s[1] += sBufA[2 * j + 1];
                continue;
            }
            const int64_t l = p0 + int64_t(j);
            // The angle runs from 0 to a quarter turn. The squares of cosine and sine add up to 1,
            // which keeps the power steady; halfway, both tracks are at about 0.707.
            const double a = l > f ? std::min(double(l - f) / double(fadeLength), 1.0) * (M_PI / 2) : 0.0;
            const double ca = std::cos(a), sa = std::sin(a);
            s[0] += ca * sBufA[2 * j] + sa * sBufB[2 * j];
            s[1] += ca * sBufA[2 * j + 1] + sa * sBufB[2 * j + 1];
        }
        for (int ch = 0; ch < 2; ++ch) {
            int16_t& o = out[2 * size_t(i) + size_t(ch)];
            // Adds to what the buffer already holds. The limits are applied before the conversion,
            // since a value outside 16 bits must not be cast.
            const double r = std::min(o + (s[ch] / k) * c, 32767.0);
            o = r <= -32768.0 ? int16_t(-32768) : int16_t(r);
        }
    }

    if (sA.pos < sA.length) return;
    sA.Close();
    if (sB.Open()) {
        // sB is already past its first seconds from the fade, and carries on from there as the
        // main stream. Its plain fields survive the move, so it is closed to reset them.
        sA = std::move(sB);
        sB.Close();
        // sTrack must still name the ended track here: NextPick works from it to name the one sB
        // was opened with.
        sTrack = NextPick();
        BeganTrack();
    } else if (sStreamTune >= 0 && sLoop) {
        // Reached by loops too short to fade, or when the next track did not open during the fade:
        // the pick starts from its beginning.
        sTrack = NextPick();
        sFadeTried = false;
        if (!OpenStream(sA, sTrack)) {
            // Gone since it started: the game's song is heard again.
            sMute = false;
            sStreamTune = -1;
        }
    } else {
        // A once-track gives the game's song back.
        sMute = false;
        sStreamTune = -1;
    }
}

}  // namespace

extern "C" void zp2_pcm_play() {
    const int t = Zp2PcMusicRequestedSong();
    std::lock_guard lock(Zp2PcMusicLock());
    if (t == sTune && t == sStreamTune && sA.Open()) {
        // The same song restarted: the track plays on at the level it had.
        sHold = sGain;
        return;
    }
    // Kept aside because StartStream clears the pause and the mute, and the next lines overwrite
    // the two song numbers.
    const bool wasPaused = sPaused;
    const int asked = sAsked, previous = sTune;
    sAsked = -1;
    sTune = t;
    sHold = 0;
    if (StartStream(t)) return;
    if (t == previous) {
        // A paused game song stays paused across its restart.
        sPaused = wasPaused;
        sMute = wasPaused;
    } else if (sMode == 0 && IsRaceSong(t)) {
        zp2_log("[zp2] music: N64 tune %d %s%s\n", t, Zp2PcMusicTrackName(400 + t).c_str(),
                t == asked ? " (asked for)" : "");
        // A song asked for by a key already has its place in the history, so only songs the game
        // chose are added.
        if (t != asked) {
            AddHistory(400 + t);
            ++sStarts;
        }
    }
}

extern "C" void zp2_pcm_stop() {
    std::lock_guard lock(Zp2PcMusicLock());
    sTune = -1;
    sHold = 0;
    CloseStreams();
    sStreamTune = -1;
    sMute = false;
    sPaused = false;
}

extern "C" void zp2_pcm_vol(int32_t volume) {
    std::lock_guard lock(Zp2PcMusicLock());
    // 12288 is a gain of 1. The low 16 bits are read as signed, and negative volumes become 0.
    sGain = std::max(float(int16_t(volume)) / 12288.0f, 0.0f);
    // The hold from a restart ends once the game's own volume has climbed back to it.
    if (sHold > 0 && sGain >= sHold) sHold = 0;
}

extern "C" void zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate) {
    std::unique_lock lock(Zp2PcMusicLock());
    const double testSeconds = MusicTestSeconds();
    if (testSeconds > 0 && rate > 0) {
        sTestTime += double(frames) / rate;
        if (sTestTime >= testSeconds) {
            sTestTime = 0;
            NextLocked();
        }
    }
    if (sWant >= 0) {
        // Game code: asked for with the lock released.
        const int want = sWant;
        // Cleared before the lock is released, so a request made during the call is kept for the
        // next mix. The hooks here take the same non-recursive lock, and would hang if called from
        // there while it was held.
        sWant = -1;
        lock.unlock();
        func_8005C88C(want);
        lock.lock();
    }
    MixLocked(samples, frames, rate);
}

// A state seen before only has its flag updated. Once 64 are stored, further ones are not recorded
// and so are not muted.
extern "C" void zp2_pcm_voice(uint32_t state, int32_t isMusic) {
    for (int v = 0; v < sVoices; ++v) {
        if (sStates[v] == state) {
            sIsMusic[v] = isMusic != 0;
            return;
        }
    }
    if (sVoices == kVoices) return;
    sStates[sVoices] = state;
    sIsMusic[sVoices] = isMusic != 0;
    ++sVoices;
}

extern "C" int zp2_pcm_voice_muted(uint32_t state) {
    if (!sMute) return 0;
    for (int v = 0; v < sVoices; ++v)
        if (sStates[v] == state) return sIsMusic[v];
    return 0;
}

extern "C" int zp2_pcm_muted() { return sMute; }

void Zp2PcMusicSet(int mode, int percent) {
    std::lock_guard lock(Zp2PcMusicLock());
    // The volume takes effect even when the mode stays the same, in which case the playing track
    // is left alone.
    sUserVol = percent;
    if (mode < 0 || mode >= kModes) mode = 0;
    if (mode == sMode) return;
    sMode = mode;
    if (mode >= 1) sBag[mode].clear();
    // The history holds codes from the old mode, and a key press still waiting is dropped with it.
    sPast.clear();
    sAt = sAsked = sWant = -1;
    StartStream(sTune);
    if (mode == 0) {
        const int code = CurrentCode();
        if (code != 0) {
            AddHistory(code);
            ++sStarts;
        }
    }
}

int Zp2PcMusicNext() {
    std::lock_guard lock(Zp2PcMusicLock());
    return NextLocked();
}

// Steps back through the history; at its first entry the current track or song starts again.
int Zp2PcMusicPrevious() {
    std::lock_guard lock(Zp2PcMusicLock());
    if (!KeysAllowed()) return 0;
    if (sAt > 0) {
        const bool ok = PlayCode(sPast[size_t(sAt - 1)], "previous");
        --sAt;
        return ok;
    }
    return PlayCode(CurrentCode(), "again");
}

int Zp2PcMusicPause() {
    std::lock_guard lock(Zp2PcMusicLock());
    if (!StreamReplaces() && sTune < 0) return -1;
    sPaused = !sPaused;
    // While a track replaces the song, the mute stays on and MixLocked stops adding, so the track
    // resumes where it stopped. Without one, pausing means muting the game's music voices.
    if (!StreamReplaces()) sMute = sPaused;
    zp2_log("[zp2] music: %s\n", sPaused ? "paused" : "playing again");
    return sPaused;
}

bool Zp2PcMusicPaused() {
    std::lock_guard lock(Zp2PcMusicLock());
    return sPaused;
}

int Zp2PcMusicStarts() { return sStarts; }

std::string Zp2PcMusicNow() {
    std::lock_guard lock(Zp2PcMusicLock());
    const int code = CurrentCode();
    if (code == 0 || (!StreamReplaces() && sMode != 0)) return {};
    const std::string name = Zp2PcMusicTrackName(code);
    // Without a name, code 207 reads "ZP3 track 7" and 408 reads "N64 track 8".
    return std::string(SetName(code)) + (name.empty() ? " track " + std::to_string(code % 100) : ": " + name);
}

// Does not lock, as the caller holds the lock. The bag of mode 0 stays, since the game's own songs
// do not depend on the files found.
void Zp2PcMusicForgetDraws() {
    for (int mode = 1; mode < kModes; ++mode) sBag[mode].clear();
    sPast.clear();
    sAt = -1;
}

// Applies to streams opened from now on; null goes back to Zp2OpenOggFile.
void Zp2PcMusicSetOpener(PcmOpener opener) {
    std::lock_guard lock(Zp2PcMusicLock());
    sOpener = opener;
}

void Zp2PcMusicSeed(uint32_t seed) {
    std::lock_guard lock(Zp2PcMusicLock());
    sRng.seed(seed);
}

// Puts the playback state back to its starting values. The opener and the random generator keep
// theirs, so a test that needs fixed draws must seed again.
void Zp2PcMusicReset() {
    std::lock_guard lock(Zp2PcMusicLock());
    sMode = 0;
    sTune = sStreamTune = sAsked = sWant = sAt = -1;
    sTrack = 0;
    sLoop = true;
    sPaused = false;
    sMute = false;
    sGain = sHold = 0;
    sUserVol = 100;
    sStarts = 0;
    sPast.clear();
    for (auto& bag : sBag) bag.clear();
    sLastDrawn = 0;
    CloseStreams();
    BeganTrack();
    sTestTime = 0;
    sVoices = 0;
}
