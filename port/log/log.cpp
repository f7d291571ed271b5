/*
 * Formats each log line into a stack buffer and hands it either to an installed sink or to
 * standard error; the choice is made on every call from one atomic pointer.
 */
#include "port/log/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

struct Sink {
    Zp2LogSink fn;
    void* user;
};
std::atomic<Sink*> sSink{nullptr};
Sink sSinkStore;

}  // namespace

extern "C" void zp2_log(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf answers the untruncated length, so a line of 3000 characters is cut to 2047 and
    // the terminator.
    size_t len = size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1;
    if (Sink* s = sSink.load(std::memory_order_acquire)) {
        s->fn(buf, len, s->user);
        return;
    }
    // One write call, so lines of different threads never interleave.
    ssize_t ignored = write(STDERR_FILENO, buf, len);
    (void)ignored;
}

void Zp2SetLogSink(Zp2LogSink sink, void* user) {
    if (!sink) {
        sSink.store(nullptr, std::memory_order_release);
        return;
    }
    sSinkStore = {sink, user};
    sSink.store(&sSinkStore, std::memory_order_release);
}
