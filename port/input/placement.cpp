/*
 * Seats pads at players in two stages. Pairs whose pad is still connected keep their player; each
 * pad without a pair is then matched against the remembered keys through RememberedPlayer, sorted
 * by the outcome and given that player if free. Pads left over stay without a player, except that
 * the first of them fills player 0 when nobody else has. Nothing is kept between calls: the caller
 * passes the previous pairs back in.
 */
#include "port/input/placement.h"

#include <algorithm>

namespace zp2input {

// The s: and p: marks keep a serial from ever equalling a path. Same-model pads with neither share
// one key.
std::string PadKey(const std::string& model, const std::string& serial, const std::string& path) {
    if (!serial.empty()) return model + "/s:" + serial;
    if (!path.empty()) return model + "/p:" + path;
    return model + "/";
}

namespace {

int RememberedPlayer(const PadIdentity& pad, const std::array<std::string, 4>& remembered,
                     const std::vector<PadIdentity>& connected) {
    auto counts = [](const std::string& k) { return k.find('/') != std::string::npos; };
    for (int p = 0; p < 4; p++) {
        if (counts(remembered[p]) && remembered[p] == pad.key) return p;
    }
    // With no exact match, a pad of the same model may stand in, but only for a player whose own
    // remembered pad is absent. The slash in the prefix keeps model "ab" from matching "abc/...".
    const std::string prefix = pad.model + "/";
    for (int p = 0; p < 4; p++) {
        const std::string& k = remembered[p];
        if (!counts(k) || k.compare(0, prefix.size(), prefix) != 0) continue;
        bool present = std::any_of(connected.begin(), connected.end(), [&](const PadIdentity& c) { return c.key == k; });
        if (!present) return p;
    }
    // 4 means no player and sorts behind the real ones, 0 to 3.
    return 4;
}

}  // namespace

Placement PlacePads(const std::vector<PadIdentity>& pads, const std::array<std::string, 4>& remembered, int kb,
                    std::vector<PadPlayer> current) {
    Placement out;
    auto connected = [&](int32_t id) {
        return std::any_of(pads.begin(), pads.end(), [&](const PadIdentity& p) { return p.id == id; });
    };
    std::erase_if(current, [&](const PadPlayer& pair) { return !connected(pair.id); });
    auto hasPad = [&](int player) {
        return std::any_of(current.begin(), current.end(), [&](const PadPlayer& p) { return p.player == player; });
    };

    struct NewPad {
        const PadIdentity* pad;
        int remembered;
    };
    std::vector<NewPad> fresh;
    std::vector<const PadIdentity*> byId;
    for (const auto& p : pads) byId.push_back(&p);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (const PadIdentity* p : byId) {
        bool known = std::any_of(current.begin(), current.end(), [&](const PadPlayer& c) { return c.id == p->id; });
        if (!known) fresh.push_back({p, RememberedPlayer(*p, remembered, pads)});
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const NewPad& a, const NewPad& b) {
        if (a.remembered != b.remembered) return a.remembered < b.remembered;
        return a.pad->xbox && !b.pad->xbox;
    });

    std::vector<NewPad> rest;
    for (const NewPad& n : fresh) {
        int r = n.remembered;
        // The keyboard's player gets no remembered pad, unless that is player 0, who may have
        // both.
        if (r < 4 && !hasPad(r) && (r == 0 || r != kb)) {
            current.push_back({n.pad->id, r});
        } else {
            rest.push_back(n);
        }
    }
    size_t next = 0;
    if (!hasPad(0) && next < rest.size()) current.push_back({rest[next++].pad->id, 0});
    for (; next < rest.size(); next++) current.push_back({rest[next].pad->id, -1});

    std::sort(current.begin(), current.end(),
              [](const PadPlayer& a, const PadPlayer& b) { return a.id != b.id ? a.id < b.id : a.player < b.player; });
    // With kb 1 and pads at players 0 and 2, highest is 2 and players 3.
    int highest = kb;
    for (const auto& p : current) highest = std::max(highest, p.player);
    out.pairs = std::move(current);
    out.players = 1 + highest;
    return out;
}

}  // namespace zp2input
