// The request handlers' world: the pak thread of pak_fixture.h with the real
// pak in a fresh working folder, the save note's identity, the pak calls
// watched (a case may force the next results of one), a small resource area
// of the test's own, and the controller status records a case sets.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/pak/pak.h"
#include "port/input/pak_calls.h"
#include "port/input/pak_store.h"
#include "tests/game/pak/pak_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace hfix {

constexpr u16 kCompany = 0x3459;
constexpr u32 kGame = 0x4E5A324F;
inline const std::array<u8, 16> kName = {30, 41, 28, 40, 15};

// Forced results by call name, used before the real call; kReal in the
// queue lets that one call through.
constexpr s32 kReal = -1000;
inline std::map<std::string, std::deque<s32>> sForced;
inline bool Forced(const char* name, s32& out) {
    auto it = sForced.find(name);
    if (it == sForced.end() || it->second.empty()) return false;
    out = it->second.front();
    it->second.pop_front();
    return out != kReal;
}

// The resource area: one block at a time is enough for the handlers.
inline bool sResourceFull = false;
inline u32 BlockAddress() { return zp2test::TestWord(0x100000); }

// The four controller status records the query reads.
inline u8 sStatus[16];

inline PakNote OwnNote(size_t bytes, u8 fill = 0x21) {
    PakNote n;
    n.used = 1;
    n.company = kCompany;
    n.game = kGame;
    n.name = kName;
    n.data.assign(bytes, fill);
    return n;
}
inline PakNote Foreign(int i, size_t bytes = 256) {
    PakNote n;
    n.used = 1;
    n.company = 0x3031;
    n.game = 0x41424300u + u32(i);
    n.name = {u8(16 + i)};
    n.data.assign(bytes, u8(i));
    return n;
}

inline void PutNotes(std::initializer_list<std::pair<int, PakNote>> notes) {
    PakLoad();
    for (const auto& [slot, note] : notes) gPak[slot] = note;
    PakSave();
}

// Identity, port 0's controller connected, the pak thread started.
inline void Start() {
    sForced.clear();
    sResourceFull = false;
    std::memset(sStatus, 0, sizeof sStatus);
    sStatus[2] = 1;  // port 0: a pak is present
    D_80093EC0 = kCompany;
    D_80093EC4 = kGame;
    std::memset(D_80093EC8, 0, 4);
    std::memcpy(D_80093ECC, kName.data(), 16);
    for (s32 p = 0; p < 4; ++p) {
        D_801820D8[p].present = p == 0;
        D_80188AEC[p] = kPakUnchecked;
        D_80092CD0[p] = 0;
    }
    D_80174724 = 0;
    pakfix::Start();
    D_8017CA08[0].errnum = 0;  // a controller on port 0
    pakfix::Frame();
    pakfix::Frame();
    zp2test::ClearWatchedCalls();
}

// Runs frames until the posted request has called back (at most limit).
inline bool Finish(int limit = 400) {
    for (int i = 0; i < limit && pakfix::sDone.empty(); ++i) pakfix::Frame();
    return !pakfix::sDone.empty();
}
inline s32 Outcome() { return pakfix::sDone.empty() ? -99 : pakfix::sDone.back().outcome; }

// The message ids shown, in order.
inline std::vector<s32> Messages() {
    std::vector<s32> ids;
    for (const PakRequest& r : pakpages::sMessages) ids.push_back(s32(r.w[1]));
    return ids;
}

inline size_t Calls(const char* name) { return zp2test::WatchedCalls(name).size(); }
// Writes through the pak (the read-write call with its write flag set).
inline size_t PakWrites() {
    size_t n = 0;
    for (const auto& c : zp2test::WatchedCalls("func_8008A994")) n += c.args[2] != 0;
    return n;
}

// Runs body on the game thread below the pak thread, in a child in a fresh
// working folder.
inline zp2test::ChildResult Run(const std::function<int()>& body) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.workDir = dir.path();
    return zp2test::RunInChild([&] { return zp2test::CallOnGameThread(body, 1); }, options);
}

}  // namespace hfix
