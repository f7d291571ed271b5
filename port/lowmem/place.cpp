/*
 * Reserves address ranges in two passes: every row is first tried at its wanted address, then each
 * row that failed is explained from the process's own memory map and, if it must be held, moved.
 * With a single pass, a moved row could land on an address that a later row still wants. Results
 * go into the rows and the caller's note.
 */
#include "port/lowmem/place.h"

#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/log/log.h"

namespace {

constexpr uint64_t kSearchFrom = 0x10000000;
constexpr uint64_t kSearchStep = 0x1000000;
// 4 GB, exclusive: a range may end exactly here.
constexpr uint64_t kLimit = 0x100000000;

// Fixed-no-replace, so that nothing already mapped (the executable at
// 0x90000000 among them) is ever replaced. An old kernel treats the flag as a
// hint and maps elsewhere: that counts as taken.
bool MapAt(uint64_t address, uint64_t length) {
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED) return false;
    if (got != want) {
        munmap(got, length);
        return false;
    }
    return true;
}

// The first line of the memory map that overlaps the range, or "?".
void FindOwner(uint64_t start, uint64_t length, char* out, size_t outSize) {
    std::snprintf(out, outSize, "?");
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&line, &cap, maps)) > 0) {
        unsigned long long lo = 0, hi = 0;
        if (std::sscanf(line, "%llx-%llx", &lo, &hi) != 2) continue;
        // Both ranges exclude their end, so a mapping that stops exactly at start does not
        // overlap.
        if (lo < start + length && hi > start) {
            if (line[n - 1] == '\n') line[n - 1] = 0;
            std::snprintf(out, outSize, "%s", line);
            break;
        }
    }
    std::free(line);
    std::fclose(maps);
}

void Append(char* note, size_t noteSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* note, size_t noteSize, const char* format, ...) {
    size_t used = strnlen(note, noteSize);
    // No room for even one more character: the line is dropped. A line that fits in part is cut by
    // vsnprintf.
    if (used + 1 >= noteSize) return;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(note + used, noteSize - used, format, ap);
    va_end(ap);
}

}  // namespace

void Zp2LowPlace(Zp2LowRange* rows, int count, char* note, size_t noteSize) {
    for (int i = 0; i < count; ++i) rows[i].placed = MapAt(rows[i].want, rows[i].length) ? rows[i].want : 0;

    for (int i = 0; i < count; ++i) {
        Zp2LowRange& r = rows[i];
        if (r.placed) continue;
        char owner[400];
        FindOwner(r.want, r.length, owner, sizeof owner);
        const char* state = "not held:";
        if (r.mustHold) {
            state = "using";
            // Keeps a range longer than the whole search window out of the loop. For a length of
            // 0x1100000 the last address tried is 0xFE000000, because one step further would end
            // above the limit.
            if (r.length <= kLimit - kSearchFrom) {
                for (uint64_t at = kSearchFrom; at + r.length <= kLimit; at += kSearchStep)
                    if (MapAt(at, r.length)) {
                        r.placed = at;
                        break;
                    }
            }
        }
        Append(note, noteSize, "[zp2] %s: %p was taken (%s), %s %p; replay tests may differ\n", r.name,
               reinterpret_cast<void*>(r.want), owner, state, reinterpret_cast<void*>(r.placed));
        // Nobody can read the note after an abort, so this failure is logged directly.
        if (r.mustHold && !r.placed) {
            zp2_log("[zp2] no memory left below 4 GB for the %s\n", r.name);
            std::abort();
        }
    }
}
