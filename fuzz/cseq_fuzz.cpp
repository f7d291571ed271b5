// Compressed sequences over any bytes, placed flush against an inaccessible
// page: the reader's events are taken until the song ends or for a bounded
// number of events (a loop may play for ever).
#include <cstring>

#include "audiolib/seq_player.h"
#include "fuzz/low_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* song = zp2fuzz::PlaceAtEnd(data, size, 4);
    CSeqState seq{};
    alCSeqNew(&seq, song);
    for (int i = 0; i < 4096; ++i) {
        SeqEvent event{};
        alCSeqNextEvent(&seq, &event);
        if (event.type == kSeqEnd) break;
    }
    return 0;
}
