// zp2_convert_pack on a 1 MiB pack of 300 resources (models, object streams
// and display-list resources in equal parts), and zp2_convert_module on a
// 64 KiB module of display lists, vertices and relocated words, each against
// reversing every 32-bit word of the same bytes. Both sides copy the source
// first, since a conversion happens once per load.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/alternate.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "tests/support/display_lists.h"
#include "tests/support/pack_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::DisplayList;

constexpr size_t kPackSize = 1u << 20;
constexpr int kResources = 300;
constexpr size_t kResourceSize = (kPackSize - 12 * kResources) / kResources & ~size_t{7};

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes Filler(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        seed = seed * 1664525u + 1013904223u;
        zp2test::PutBe32(&b[i], seed | 0x01000001u);  // no zero word, no end command
    }
    return b;
}

Bytes Model(uint32_t seed) {
    Bytes b = zp2test::TwoListModel();
    Append(b, Filler(kResourceSize - b.size(), seed));
    return b;
}

// Records of several types, ended by 0xFF and 7 bytes; the last records
// (24 and 32 bytes) make the size exact.
Bytes Stream(uint32_t seed) {
    const uint32_t types[] = {0, 2, 9, 21, 25};
    std::vector<zp2test::BuiltRecord> records;
    size_t left = kResourceSize - 8;
    for (uint32_t i = 0;; ++i) {
        const uint32_t type = types[i % 5];
        if (zp2test::ObjectRecordOf(type).size + 48 > left) break;
        records.push_back(zp2test::BuildObjectRecord(type, uint8_t(i & 7), seed + i));
        left -= zp2test::ObjectRecordOf(type).size;
    }
    size_t fours = 0;
    while ((left - 32 * fours) % 24 != 0) ++fours;
    for (size_t i = 0; i < fours; ++i) records.push_back(zp2test::BuildObjectRecord(1, 1, seed + 1000 + uint32_t(i)));
    for (size_t i = 0; i < (left - 32 * fours) / 24; ++i)
        records.push_back(zp2test::BuildObjectRecord(2, 2, seed + 2000 + uint32_t(i)));
    return zp2test::BuildObjectStream(records, 7).rom;
}

// Lists of a G_VTX naming 4 vertices right behind them, at segment 5 in the
// pack, and three more commands.
Bytes Lists(uint32_t at) {
    Bytes b;
    while (b.size() + 104 <= kResourceSize) {
        const auto vertices = uint32_t(0x05000000 + at + b.size() + 40);
        Append(b, DisplayList().Vtx(vertices, 4).PipeSync().Tri1(0, 1, 2).Tri1(1, 2, 3).End());
        for (int v = 0; v < 4; ++v) Append(b, zp2test::Vertex(int16_t(v), 2, 3, 0, 4, 5, 0xFF00FF00u));
    }
    Append(b, Filler(kResourceSize - b.size(), at));
    return b;
}

Bytes BuildBenchPack() {
    auto resources = [](const std::vector<uint32_t>& at) {
        std::vector<Bytes> r;
        for (int i = 0; i < kResources; ++i) {
            const auto k = uint32_t(i);
            r.push_back(i % 3 == 0 ? Model(k) : i % 3 == 1 ? Stream(k) : Lists(at.empty() ? 0 : at[k]));
        }
        return r;
    };
    const std::vector<uint32_t> at = zp2test::BuildPack(resources({}), "COPY").offsets;
    return zp2test::BuildPack(resources(at), "COPY").unpacked;
}

constexpr uint32_t kModuleSize = 64u << 10;

// Lists as above at offsets into the module, each G_VTX address word named
// by a relocation pair; the table behind the header.
Bytes BuildBenchModule() {
    zp2test::ModuleShape s;
    s.size = kModuleSize;
    s.root = 0x10;
    s.relocationWord = 0x20;
    const uint32_t first = 0x2000;
    for (uint32_t at = first; at + 104 <= kModuleSize; at += 104) {
        const Bytes list = DisplayList().Vtx(at + 40, 4).PipeSync().Tri1(0, 1, 2).Tri1(1, 2, 3).End();
        Bytes block = list;
        for (int v = 0; v < 4; ++v) Append(block, zp2test::Vertex(int16_t(v), 2, 3, 0, 4, 5, 0xFF00FF00u));
        for (size_t w = 0; w < block.size(); w += 4) s.words.push_back({at + uint32_t(w), zp2test::GetBe32(&block[w])});
        if (s.relocations.size() < (first - 0x30) / 8) s.relocations.push_back({at + 4, 0xFFFFFFFF});
    }
    return zp2test::BuildModule(s);
}

void Quiet(const char*, size_t, void*) {}

void Compare(benchmark::State& state, const Bytes& source, void (*convert)(Bytes&)) {
    Zp2SetLogSink(Quiet, nullptr);
    Bytes ours = source, reference = source;
    zp2bench::Alternate(state, {{"convert", [&] {
                                     return zp2bench::TimeMs([&] {
                                         std::memcpy(ours.data(), source.data(), source.size());
                                         convert(ours);
                                         benchmark::ClobberMemory();
                                     });
                                 }},
                                {"swap32", [&] {
                                     return zp2bench::TimeMs([&] {
                                         std::memcpy(reference.data(), source.data(), source.size());
                                         zp2_swap32s(reference.data(), uint32_t(reference.size() / 4));
                                         benchmark::ClobberMemory();
                                     });
                                 }}});
    Zp2SetLogSink(nullptr, nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_pack_1MiB_300_resources(benchmark::State& state) {
    static const Bytes kPack = BuildBenchPack();
    Compare(state, kPack, [](Bytes& b) { zp2_convert_pack(b.data(), uint32_t(b.size())); });
}

void BM_module_64KiB(benchmark::State& state) {
    static const Bytes kModule = BuildBenchModule();
    Compare(state, kModule, [](Bytes& b) { zp2_convert_module(b.data(), b.data(), uint32_t(b.size())); });
}

}  // namespace

BENCHMARK(BM_pack_1MiB_300_resources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_module_64KiB)->Unit(benchmark::kMillisecond);
