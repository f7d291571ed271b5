// Zp2LoadRomData on the synthetic ROM (read, check, unpack side by side,
// install, fill) against its floors, alternating: reading the file plus
// unpacking the largest region alone, and reading the file plus copying it
// once. Warm: every sample in this process, reusing its memory. Fresh: every
// sample in a new process of this program, so its memory is first touched
// there, as on the player's first load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/alternate.h"
#include "port/log/log.h"
#include "port/romdata/big_endian.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/rom_intake.h"
#include "port/romdata/unpack.h"
#include "portkit/core/context.h"
#include "portkit/core/thread_pool.h"
#include "tests/support/synthetic_rom.h"

namespace {

constexpr const char* kRomPath = "app/zp2.z64";
constexpr const char* kFreshSwitch = "ZP2_BENCH_FRESH_SAMPLE";

void Quiet(const char*, size_t, void*) {}

// Read as the project reads a ROM (large pages asked for, so neither side
// pays a page fault per 4 KiB of fresh memory): the floors differ from the
// load only by what the load does beyond reading.
std::vector<uint8_t> Buffer(size_t size) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes.data()) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + size) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> bytes = Buffer(kZp2RomSize);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    while (fd >= 0 && got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (fd >= 0) close(fd);
    bytes.resize(got);
    return bytes;
}

// The largest packed region.
const Zp2Region& Largest() {
    const Zp2Region* best = &kRegions[1];
    for (const Zp2Region& r : kRegions)
        if (r.packing != 0 && r.size > best->size) best = &r;
    return *best;
}

int64_t UnpackedBytes() {
    int64_t n = 0;
    for (const Zp2Region& r : kRegions) n += r.size;
    return n;
}

// One sample of each kind, in milliseconds; negative on failure.
double Load() {
    return zp2bench::TimeMs([] {
        if (!Zp2LoadRomData("app", "").empty()) std::abort();
    });
}
double ReadAndLargest() {
    return zp2bench::TimeMs([] {
        const std::vector<uint8_t> rom = ReadFile(kRomPath);
        const Zp2Region& r = Largest();
        const uint8_t* h = rom.data() + r.romOffset;
        std::vector<uint8_t> out = UnLzhuf().Run(h + 12, Zp2Be32(h + 8), r.size);
        benchmark::DoNotOptimize(out.data());
    });
}
double ReadAndCopy() {
    return zp2bench::TimeMs([] {
        const std::vector<uint8_t> rom = ReadFile(kRomPath);
        std::vector<uint8_t> copy = Buffer(rom.size());
        std::memcpy(copy.data(), rom.data(), rom.size());
        benchmark::DoNotOptimize(copy.data());
    });
}

// The game's start-up has its worker pool in its context before the ROM step.
struct WithPool {
    std::shared_ptr<Ship::Context> context = Ship::Context::CreateInstance("Brackenmoor", "Brackenmoor");
    std::shared_ptr<Ship::ThreadPool> pool =
        std::make_shared<Ship::ThreadPool>(Ship::ThreadPool::DefaultWorkerCount());
    WithPool() { context->GetChildren().Add(pool); }
    ~WithPool() { context->GetChildren().Remove(pool); }
};

// In a fresh process: one sample of the kind asked for, printed.
int FreshSample(const char* kind) {
    Zp2SetLogSink(&Quiet, nullptr);
    WithPool withPool;
    double ms = -1;
    if (!std::strcmp(kind, "load")) ms = Load();
    else if (!std::strcmp(kind, "largest")) ms = ReadAndLargest();
    else if (!std::strcmp(kind, "copy")) ms = ReadAndCopy();
    std::printf("%.6f\n", ms);
    std::fflush(stdout);
    std::_Exit(ms < 0 ? 1 : 0);
}

double SampleInNewProcess(const char* kind) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        setenv(kFreshSwitch, kind, 1);
        execl("/proc/self/exe", "bench_romload", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;) got += size_t(n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text) : -1;
}

void Report(benchmark::State& state, const std::vector<double>& m) {
    // load/largest is the aim (at most 1.25); load/copy the distance to the floor.
    if (m[0] > 0) state.counters["unpacked_MB/s"] = double(UnpackedBytes()) / 1e3 / m[0];
}

void BM_LoadRomDataFresh(benchmark::State& state) {
    auto sample = [&](const char* kind) {
        return [&state, kind] {
            const double ms = SampleInNewProcess(kind);
            if (ms < 0) state.SkipWithError("a fresh sample failed");
            return ms;
        };
    };
    Report(state, zp2bench::Alternate(state, {{"load", sample("load")},
                                              {"read+largest", sample("largest")},
                                              {"read+copy", sample("copy")}}));
}
// First, while this process has touched nothing its children could inherit.
BENCHMARK(BM_LoadRomDataFresh)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_LoadRomDataWarm(benchmark::State& state) {
    Zp2SetLogSink(&Quiet, nullptr);
    WithPool withPool;
    Report(state, zp2bench::Alternate(state, {{"load", Load}, {"read+largest", ReadAndLargest},
                                              {"read+copy", ReadAndCopy}}));
    Zp2SetLogSink(nullptr, nullptr);
}
BENCHMARK(BM_LoadRomDataWarm)->Iterations(31)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* kind = std::getenv(kFreshSwitch)) return FreshSample(kind);
    // Every sample runs in a scratch folder that holds the ROM.
    char tmpl[] = "/tmp/zp2-romload-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(tmpl);
    zp2test::WriteSupportedRom(kRomPath);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(tmpl);
    return 0;
}
