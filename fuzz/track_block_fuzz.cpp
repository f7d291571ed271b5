// The track-block converter over a file of any shape: the input's first
// word is the header offset, its second the file's length (taken modulo what
// is left of the input), then the file. The file sits in a buffer of exactly
// its length, so any reach past it is a finding; views over the converted
// file and the records it leaves must stay inside it too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "fuzz/track_chunk_input.h"

namespace {
void Quiet(const char*, size_t, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TrackChunkInput in;
    if (!in.Read(data, size)) return 0;
    const uint32_t header = in.header, length = in.length;
    uint8_t* const file = in.file.get();

    Zp2SetLogSink(Quiet, nullptr);
    zp2_convert_track_blk(file, length, header);
    for (const Zp2TrackRecord& r : Zp2TrackRecords())
        for (const Zp2TrackRegion& g : r.regions)
            if (g.start > g.end || g.end > r.length) std::abort();
    // Views whose aligned words all lie inside the file.
    const uint32_t words = length & ~3u;
    for (uint32_t at = 0; at + 56 <= words; at += 52) zp2_stray_view(file + at, 0);
    for (uint32_t at = 0; at + 16 <= words; at += 36) zp2_stray_view(file + at, 1);
    DropTyped(0, UINTPTR_MAX);
    Zp2SetLogSink(nullptr, nullptr);
    return 0;
}
