// Compressed sequences over any bytes, at the start of a song buffer that
// ends at an inaccessible page (the span's other bytes are readable, so the
// reader's own bound is what keeps it in the buffer): the reader's events are
// taken until the song ends or for a bounded number of events (a loop may
// play for ever).
#include <algorithm>
#include <cstring>
#include <vector>

#include "audiolib/seq_player.h"
#include "fuzz/low_arena.h"
#include "port/log/log.h"

namespace {
void Quiet(const char*, size_t, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zp2SetLogSink(Quiet, nullptr);
    std::vector<uint8_t> buffer(kSeqSongBytes, 0);
    std::copy_n(data, std::min<size_t>(size, kSeqSongBytes), buffer.begin());
    uint8_t* song = zp2fuzz::PlaceAtEnd(buffer.data(), buffer.size(), 4);
    CSeqState seq{};
    alCSeqNew(&seq, song);
    for (int i = 0; i < 4096; ++i) {
        SeqEvent event{};
        alCSeqNextEvent(&seq, &event);
        if (event.type == kSeqEnd) break;
    }
    return 0;
}
