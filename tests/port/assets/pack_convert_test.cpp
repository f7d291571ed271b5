// Resource packs and copied-out resources on buffers of exactly their length
// (no game memory: only addresses inside the pack resolve).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"
#include "tests/support/pack_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::BeBytes;
using zp2test::BuildObjectRecord;
using zp2test::BuildObjectStream;
using zp2test::BuiltRecord;
using zp2test::DisplayList;
using zp2test::LogCapture;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes a start and a length, not an end; the range must lie inside b.
Bytes Part(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

void Reverse32(Bytes& b, size_t at) { std::reverse(b.begin() + long(at), b.begin() + long(at) + 4); }
void Reverse16(Bytes& b, size_t at) { std::swap(b[at], b[at + 1]); }

// The pack's entry table in host order, the resources as they were.
Bytes TableTurned(Bytes unpacked) {
    // Turns the table alone, so a test can add the changes it expects in the resources on top.
    zp2test::PackTableToHost(unpacked.data(), uint32_t(unpacked.size()));
    return unpacked;
}

// The pack's model: one list at 0x10 (PipeSync, G_MOVEWORD), 32 bytes.
Bytes Model32() {
    // The first word names the list at 0x10 and the 0 after it ends the list words. The list has
    // no G_ENDDL and simply runs to the end of the resource.
    return Cat({BeBytes().U32(0x05000010).U32(0).U32(0).U32(0).bytes(),
                DisplayList().PipeSync().Segment(5, 0).bytes()});
}

// A list naming 2 vertices that lie further on in its pack, at segment 5.
Bytes ListWithVertices(uint32_t vertexOffset) {
    // Three commands take 24 bytes and the padding 8, so the vertices start 32 bytes into the
    // resource. The address counts from the start of the pack, so the caller must add the
    // resource's own offset.
    return Cat({DisplayList().Vtx(0x05000000 | vertexOffset, 2).Tri1(0, 1, 1).End().bytes(), Bytes(8),
                zp2test::Vertex(1, 2, 3, 4, 5, 6, 0xA1A2A3A4), zp2test::Vertex(7, 8, 9, 10, 11, 12, 0xB1B2B3B4)});
}

// Keeps the stream beside the pack, because the pack holds only its big-endian form and the test
// also needs the host form.
struct SixPack {
    zp2test::BuiltPack pack;
    BuiltRecord stream;
};

// The six entries: a model, a stream of a type-2 and a type-8 record, a
// display-list resource, 0 bytes, an entry whose size passes the pack, and
// 12 bytes starting 0x05000100 that are no model.
SixPack BuildSixPack() {
    SixPack s;
    s.stream = BuildObjectStream({BuildObjectRecord(2, 5, 1), BuildObjectRecord(8, 2, 2)}, 3);
    // The list's vertex address depends on where the list lands in the pack, which is known only
    // once a pack is built.
    auto resources = [&s](uint32_t listAt) {
        return std::vector<Bytes>{Model32(), s.stream.rom, ListWithVertices(listAt + 32),
                                  {}, DisplayList().PipeSync().End().bytes(),
                                  BeBytes().U32(0x05000100).U32(0).U32(0xDF000000).bytes()};
    };
    // A first build with address 0 gives the offset and a second one uses it. The resource sizes
    // do not depend on the address, so the layout is the same in both.
    const uint32_t listAt = zp2test::BuildPack(resources(0), "COPY").offsets[2];
    s.pack = zp2test::BuildPack(resources(listAt), "COPY");
    // Entry 4 claims one byte more than the pack holds after it.
    Bytes& u = s.pack.unpacked;
    // Entries are 12 bytes with the size in their second word, so entry 4's size is at 52. The
    // table is still big-endian here.
    zp2test::PutBe32(&u[12 * 4 + 4], uint32_t(u.size()) - s.pack.offsets[4] + 1);
    return s;
}

TEST(PackConversion, SixEntriesEachByWhatTheyHold) {
    SixPack six = BuildSixPack();
    Bytes pack = six.pack.unpacked;
    const std::vector<uint32_t>& at = six.pack.offsets;
    LogCapture log;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));

    // The expected pack starts from the original with its table turned; what is not changed below
    // must stay as it was, such as the model and entries 4 and 5.
    Bytes want = TableTurned(six.pack.unpacked);
    std::copy(six.stream.host.begin(), six.stream.host.end(), want.begin() + at[1]);
    // The three list commands are six words, each reversed whole.
    for (size_t c = 0; c < 24; c += 8) Reverse32(want, at[2] + c), Reverse32(want, at[2] + c + 4);
    // In each 16-byte vertex the first 12 bytes are six 16-bit fields; the last four are colour
    // bytes and keep their order.
    for (size_t v = at[2] + 32; v < at[2] + 64; v += 16)
        for (size_t f = 0; f < 12; f += 2) Reverse16(want, v + f);
    // The checks by part come before the one on the whole pack, so that a failure names the entry
    // it belongs to.
    EXPECT_EQ(Part(pack, 0, 72), Part(want, 0, 72)) << "the entry table";
    EXPECT_EQ(Part(pack, at[0], 32), Model32()) << "the model stays big-endian";
    EXPECT_EQ(Part(pack, at[1], six.stream.host.size()), six.stream.host);
    EXPECT_EQ(Part(pack, at[2], 64), Part(want, at[2], 64)) << "the list and its vertices";
    EXPECT_EQ(Part(pack, at[4], 16), DisplayList().PipeSync().End().bytes()) << "the entry passing the pack";
    EXPECT_EQ(Part(pack, at[5], 12), Part(six.pack.unpacked, at[5], 12));
    EXPECT_EQ(pack, want);
    EXPECT_EQ(log.Text(),
              "[zp2] pack resource 1: track object stream, 2 records\n"
              "[zp2] pack: 6 resources, 1 models left for when they are copied out\n");
}

// The summary line depends on a model being found, and a plain display list is converted without a
// line of its own.
TEST(PackConversion, WithoutModelsThereIsNoPackLine) {
    zp2test::BuiltPack built = zp2test::BuildPack({DisplayList().PipeSync().End().bytes()}, "COPY");
    Bytes pack = built.unpacked;
    LogCapture log;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(pack, zp2test::Reversed32(built.unpacked)) << "the table and the list";
}

// Every object type through the test's own copy of the record table: one
// record each in a stream, converted field by field.
TEST(PackConversion, EveryObjectTypeConvertsByItsLayout) {
    std::vector<BuiltRecord> records;
    // A size of 0 marks a type without a record, so it is left out. The low three bits of the type
    // serve as layouts, which varies them from record to record.
    for (uint32_t type = 0; type < zp2test::kObjectTypes; ++type)
        if (zp2test::ObjectRecordOf(type).size != 0) records.push_back(BuildObjectRecord(type, uint8_t(type & 7), type));
    // Guards the loop above: a table that lost types would otherwise shorten the test without
    // failing it.
    ASSERT_EQ(records.size(), 17u);
    const BuiltRecord stream = BuildObjectStream(records, 15);
    zp2test::BuiltPack built = zp2test::BuildPack({stream.rom}, "COPY");
    Bytes pack = built.unpacked;
    LogCapture log;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));
    size_t at = built.offsets[0];
    for (const BuiltRecord& r : records) {
        // The records lie back to back, so the offset moves on by each one's size. The first byte
        // is the type, cast so that it prints as a number.
        EXPECT_EQ(Part(pack, at, r.host.size()), r.host) << "type " << unsigned(r.rom[0]);
        at += r.host.size();
    }
    EXPECT_EQ(log.Text(), "[zp2] pack resource 0: track object stream, 17 records\n");
}

// A resource that looks like a stream, and whether it is one.
struct StreamCase {
    const char* name;
    Bytes resource;
    bool stream;
};

std::vector<StreamCase> StreamCases() {
    // One record of type 2, 24 bytes long, not two records.
    const Bytes two = BuildObjectRecord(2, 1, 7).rom;
    auto with = [](std::initializer_list<Bytes> parts) { return Cat(parts); };
    // An end mark counts only with fewer than 16 bytes after it, and at least one record must come
    // before it. A type with size 0, an unknown type or a record cut short (20 of 24 bytes)
    // refuses the whole resource, even when the first record was good.
    return {
        {"0xFF with 15 bytes after it ends a stream", with({two, {0xFF}, Bytes(15, 0x11)}), true},
        {"0xFF with 16 bytes after it does not", with({two, {0xFF}, Bytes(16, 0x11)}), false},
        {"0xFF as the last byte ends a stream", with({two, {0xFF}}), true},
        {"a first 0xFF is no stream", with({{0xFF}, Bytes(3)}), false},
        {"type 4 (size 0) is no stream", with({two, {4, 1}, Bytes(22), {0xFF}}), false},
        {"type 27 is no stream", with({two, {27, 1}, Bytes(22), {0xFF}}), false},
        {"a walk that reaches the end is no stream", two, false},
        {"a record past the end is no stream", with({two, Part(two, 0, 20)}), false},
    };
}

TEST(PackConversion, ObjectStreamsAreKnownTypesEndedCloseToTheEnd) {
    for (const StreamCase& c : StreamCases()) {
        zp2test::BuiltPack built = zp2test::BuildPack({c.resource}, "COPY");
        Bytes pack = built.unpacked;
        LogCapture log;
        zp2_convert_pack(pack.data(), uint32_t(pack.size()));
        const Bytes got = Part(pack, built.offsets[0], c.resource.size());
        if (c.stream) {
            // Only the record changes; the end mark at byte 24 and the bytes after it stay as they
            // were.
            const Bytes converted = Cat({BuildObjectRecord(2, 1, 7).host, Part(c.resource, 24, c.resource.size() - 24)});
            EXPECT_EQ(got, converted) << c.name;
            EXPECT_NE(log.Text().find("track object stream, 1 records"), std::string::npos) << c.name;
        } else {
            // The good record in front must not be converted either: the walk has to reach a valid
            // end before anything is written.
            EXPECT_EQ(got, c.resource) << c.name;
            EXPECT_EQ(log.Text(), "") << c.name;
        }
    }
}

TEST(PackConversion, AStreamEndFollowedBy16BytesGoesToTheListScan) {
    const Bytes list = DisplayList().PipeSync().End().bytes();
    // The record, the mark and 7 bytes put the list at 24 + 1 + 7 = 32. That leaves 7 + 16 = 23
    // bytes after the mark, too many for a stream end.
    const Bytes resource = Cat({BuildObjectRecord(2, 1, 7).rom, {0xFF}, Bytes(7, 0x11), list});
    zp2test::BuiltPack built = zp2test::BuildPack({resource}, "COPY");
    Bytes pack = built.unpacked;
    LogCapture log;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));
    Bytes want = resource;
    // Just the list's four words are turned; the record in front of it stays big-endian.
    for (size_t w = 32; w < 48; w += 4) Reverse32(want, w);
    EXPECT_EQ(Part(pack, built.offsets[0], resource.size()), want);
    EXPECT_EQ(log.Text(), "");
}

// The model test on its own: a pack of one resource, last in the pack's
// buffer so a read past it is caught.
struct ModelCase {
    const char* name;
    Bytes resource;
    bool model;
};

// Builds one list word, a 0 to end the words, and zeros with a single G_MOVEWORD opcode (0xDB) at
// dbAt. A dbAt at or past size leaves the opcode out.
Bytes ListAt(uint32_t word, size_t size, size_t dbAt) {
    Bytes b = Cat({BeBytes().U32(word).U32(0).bytes(), Bytes(size - 8)});
    if (dbAt < size) b[dbAt] = 0xDB;
    return b;
}

std::vector<ModelCase> ModelCases() {
    // A list may start no later than 16 bytes before the end: of 32 bytes, 0x10 passes and 0x18
    // does not. For 12 bytes that limit is -4, which as an unsigned number would be huge and let
    // offset 8 through. The top byte may be 5 or 0, and the offset must be a multiple of 8 behind
    // the list words. In the last case the second word names 0x30, the end of its 48 bytes, and
    // one bad list refuses the resource.
    return {
        {"the 32-byte model", Model32(), true},
        {"a model whose lists end", zp2test::TwoListModel(), true},
        {"a list at s - 16", ListAt(0x05000010, 32, 0x18), true},
        {"top byte 0", ListAt(0x00000010, 32, 0x18), true},
        {"a list past s - 16", ListAt(0x05000018, 32, 0x20), false},
        {"12 bytes starting 05000100", BeBytes().U32(0x05000100).U32(0).U32(0xDB000000).bytes(), false},
        {"12 bytes and a list at 8: s - 16 is below 0", BeBytes().U32(0x05000008).U32(0).U32(0xDB000000).bytes(), false},
        {"top byte 6", ListAt(0x06000010, 32, 0x18), false},
        {"an offset not a multiple of 8", ListAt(0x0500000C, 32, 0x14), false},
        {"an offset inside the list words", ListAt(0x05000000, 32, 8), false},
        {"no G_MOVEWORD", ListAt(0x05000010, 32, 32), false},
        {"no end word", BeBytes().U32(0x05000008).bytes(), false},
        {"the second list fails", Cat({BeBytes().U32(0x05000010).U32(0x05000030).U32(0).U32(0).bytes(),
                                        DisplayList().PipeSync().Segment(5, 0).bytes(), Bytes(16)}), false},
    };
}

TEST(PackConversion, ModelsAreCountedAndLeftBigEndian) {
    for (const ModelCase& c : ModelCases()) {
        zp2test::BuiltPack built = zp2test::BuildPack({c.resource}, "COPY");
        Bytes pack = built.unpacked;
        LogCapture log;
        zp2_convert_pack(pack.data(), uint32_t(pack.size()));
        // Compares the whole log, so a model that is counted but also logged as something else
        // fails too.
        const bool counted = log.Text() == "[zp2] pack: 1 resources, 1 models left for when they are copied out\n";
        EXPECT_EQ(counted, c.model) << c.name << ": " << log.Text();
        // The bytes are checked for models alone; for the others this test asks only that they are
        // not counted.
        if (c.model) {
            EXPECT_EQ(Part(pack, built.offsets[0], c.resource.size()), c.resource) << c.name;
        }
    }
}

TEST(PackConversion, APackWhoseTableCannotBeLeavesItUntouched) {
    const Bytes list = DisplayList().PipeSync().End().bytes();
    struct Case {
        const char* name;
        Bytes pack;
    };
    // The first word is entry 0's offset and also the table's length, so it must be a multiple of
    // 12 above 0 and fit the pack. Here 36 is refused because that pack has 28 bytes.
    const std::vector<Case> cases = {
        {"a first word of 11", Cat({BeBytes().U32(11).U32(8).U32(0).bytes(), list})},
        {"a first word of 0", Cat({BeBytes().U32(0).U32(8).U32(0).bytes(), list})},
        {"12n past the pack", Cat({BeBytes().U32(36).U32(8).U32(0).bytes(), list})},
        {"fewer than 12 bytes", BeBytes().U32(12).U32(0).bytes()},
        {"not one word", Bytes{0, 0, 12}},
    };
    for (const Case& c : cases) {
        Bytes pack = c.pack;
        zp2_convert_pack(pack.data(), uint32_t(pack.size()));
        EXPECT_EQ(pack, c.pack) << c.name;
    }
    // The smallest pack that is accepted: its one entry starts at the end and holds nothing, yet
    // the table is still turned.
    Bytes one = BeBytes().U32(12).U32(12).U32(0).bytes();
    zp2_convert_pack(one.data(), 12);
    EXPECT_EQ(one, zp2test::Reversed32(BeBytes().U32(12).U32(12).U32(0).bytes())) << "a pack that is all table";
    Bytes exact = Cat({BeBytes().U32(24).U32(24).U32(0).U32(0).U32(0).U32(0).bytes(), list});
    // The buffer has 40 bytes but the size passed is 24, so the list behind the table must stay
    // big-endian.
    zp2_convert_pack(exact.data(), 24);
    EXPECT_EQ(zp2test::GetBe32(exact.data()), 0x18000000u) << "a table filling the pack is turned";
    EXPECT_EQ(Part(exact, 24, 16), list) << "nothing past the size is touched";
}

TEST(PackConversion, EntriesOutsideThePackAreSkipped) {
    const Bytes list = DisplayList().PipeSync().End().bytes();
    zp2test::BuiltPack built = zp2test::BuildPack({list, list, list}, "COPY");
    Bytes& u = built.unpacked;
    const auto size = uint32_t(u.size());
    zp2test::PutBe32(&u[0 + 12], size);              // entry 1 starts at the end
    // Added to the entry's offset in 32 bits, this size gives the offset less 16, which a plain
    // comparison with the pack's size would accept.
    zp2test::PutBe32(&u[4 + 24], 0xFFFFFFF0);        // entry 2's size would wrap
    Bytes pack = u;
    zp2_convert_pack(pack.data(), size);
    // The table is turned whole, bad entries included, but of the three lists only entry 0's is
    // converted.
    Bytes want = TableTurned(u);
    for (size_t w = built.offsets[0]; w < built.offsets[0] + 16; w += 4) Reverse32(want, w);
    EXPECT_EQ(pack, want);
}

// Past the table, a resource whose bytes read in host order as an entry
// naming a list that no entry names: it stays as it is.
TEST(PackConversion, OnlyTheTablesEntriesAreRead) {
    const Bytes list = DisplayList().PipeSync().End().bytes();
    // The one entry is empty. Read in host order, the bytes at 12 say offset 24 and size 16,
    // exactly where the list lies (12 + 8 + 4), so a walk one entry too far would turn it.
    Bytes pack = Cat({BeBytes().U32(12).U32(12).U32(0).bytes(), Bytes{0x18, 0, 0, 0, 0x10, 0, 0, 0}, Bytes(4), list});
    const Bytes before = pack;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));
    EXPECT_EQ(Part(pack, 12, 28), Part(before, 12, 28));
}

// Converted, a type-2 record's words read as PipeSync and G_ENDDL: the
// stream is not scanned for lists after its conversion.
TEST(PackConversion, AConvertedStreamIsNotScannedForLists) {
    BuiltRecord record = BuildObjectRecord(2, 1, 7);
    // In host order 0xE7 is stored as E7 00 00 00, which read big-endian is the PipeSync command;
    // 0xDF becomes G_ENDDL the same way. A scan after the conversion would see a list here and
    // turn the words back.
    const uint32_t words[4] = {0xE7, 0, 0xDF, 0};
    for (int i = 0; i < 4; ++i) {
        // Both forms get the same values, big-endian in rom and in machine order in host, so they
        // stay a matching pair.
        zp2test::PutBe32(&record.rom[8 + 4 * size_t(i)], words[i]);
        std::memcpy(&record.host[8 + 4 * size_t(i)], &words[i], 4);
    }
    const BuiltRecord stream = BuildObjectStream({record}, 3);
    zp2test::BuiltPack built = zp2test::BuildPack({stream.rom}, "COPY");
    Bytes pack = built.unpacked;
    zp2_convert_pack(pack.data(), uint32_t(pack.size()));
    EXPECT_EQ(Part(pack, built.offsets[0], stream.host.size()), stream.host);
}

// Here the model is converted, unlike in the pack, where it stays big-endian until it is copied
// out.
TEST(ResourceConversion, ACopiedOutModelGoesThroughTheShapeGuesser) {
    const Bytes model = zp2test::TwoListModel();
    ASSERT_EQ(model.size(), 72u);
    Bytes copy = model;
    LogCapture log;
    zp2_convert_resource(0x00010003, copy.data(), uint32_t(copy.size()));
    Bytes want = model;
    // The two offsets and the words from 16 to 72 are turned; bytes 8 to 15 are expected as they
    // were.
    Reverse32(want, 0);
    Reverse32(want, 4);
    for (size_t w = 16; w < 72; w += 4) Reverse32(want, w);
    EXPECT_EQ(copy, want);
    // The resource number is logged in hexadecimal without leading zeros, so 0x00010003 reads
    // 10003.
    EXPECT_EQ(log.Text(), "[zp2] pack resource 10003: model, 2 offsets, 2 display lists converted\n");
}

}  // namespace
