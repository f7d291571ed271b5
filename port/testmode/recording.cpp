/*
 * Reads a recording whole and folds controller reads into runs. Add hands back a run only once a
 * different read follows it. The last run has no such read, so the caller has to fetch it with
 * Take.
 */
#include "port/testmode/recording.h"

#include <cstring>

bool Zp2ReadRecording(const char* path, Zp2RecHeader& header, std::vector<Zp2Run>& runs) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    Zp2RecHeader h;
    bool ok = std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, "ZP2R", 4) == 0 && h.version == 1;
    if (ok) {
        // Assigned only after the header check, so on failure the caller's values stay as they
        // were.
        header = h;
        runs.clear();
        Zp2Run r;
        while (std::fread(&r, sizeof r, 1, f) == 1) runs.push_back(r);
    }
    std::fclose(f);
    return ok;
}

Zp2RecHeader Zp2HeaderToWrite(const Zp2RecHeader& header) {
    Zp2RecHeader h = header;
    if (h.rumble == 2) h.rumble = 0;
    return h;
}

bool Zp2RunBuilder::Add(const uint8_t* pads, Zp2Run& finished) {
    if (cur_.count != 0 && std::memcmp(cur_.pads, pads, kZp2PadBytes) == 0) {
        ++cur_.count;
        return false;
    }
    // Reads A, A, B answer false, false, true, the last with A counted 2.
    bool ended = cur_.count != 0;
    if (ended) finished = cur_;
    cur_.count = 1;
    std::memcpy(cur_.pads, pads, kZp2PadBytes);
    return ended;
}

bool Zp2RunBuilder::Take(Zp2Run& pending) {
    if (cur_.count == 0) return false;
    pending = cur_;
    cur_.count = 0;
    return true;
}
