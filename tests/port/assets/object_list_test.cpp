// The object list switch is read once per process: each case runs in a child
// of a process that converts no stream itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/pack_files.h"

namespace {

using zp2test::BuildObjectRecord;
using zp2test::BuiltRecord;

// What the log must say of one record; layouts is a bit set, and letters is how the log spells it.
struct Listed {
    uint32_t type;
    uint8_t layouts;
    const char* letters;
    uint32_t first;  // where the three listed values start
};

// Each set bit shows its own digit and each clear bit a dash: 5 is bits 0 and 2, so "0-2", and 0
// gives "---".
const Listed kListed[] = {
    {2, 5, "0-2", 8}, {9, 2, "-1-", 4}, {21, 7, "012", 4}, {8, 0, "---", 8}, {26, 3, "01-", 8},
};

// Signed, because the listing prints the values with %d.
int32_t HostWord(const BuiltRecord& r, uint32_t at) {
    int32_t v;
    std::memcpy(&v, &r.host[at], 4);
    return v;
}

std::vector<BuiltRecord> Records() {
    std::vector<BuiltRecord> records;
    for (const Listed& l : kListed) records.push_back(BuildObjectRecord(l.type, l.layouts, l.type + 100));
    return records;
}

// The count must match the number of rows in kListed.
const char kStreamLine[] = "[zp2] pack resource 0: track object stream, 5 records\n";

// Builds the expected log from the host form of the same records: one line each in stream order,
// then the stream line.
std::string Listing() {
    const std::vector<BuiltRecord> records = Records();
    std::string lines;
    for (size_t i = 0; i < records.size(); ++i) {
        const Listed& l = kListed[i];
        char line[128];
        std::snprintf(line, sizeof line, "[zp2] object %3zu: type %2u layouts %s at %d %d %d\n", i, l.type, l.letters,
                      HostWord(records[i], l.first), HostWord(records[i], l.first + 4), HostWord(records[i], l.first + 8));
        lines += line;
    }
    return lines + kStreamLine;
}

// Converts a pack holding the records and prints what was logged.
int ConvertInChild() {
    zp2test::BuiltPack built = zp2test::BuildPack({zp2test::BuildObjectStream(Records(), 0).rom}, "COPY");
    // Must be in place before the conversion. The captured log then goes to stdout, where the
    // parent reads it as the child's output.
    zp2test::LogCapture log;
    zp2_convert_pack(built.unpacked.data(), uint32_t(built.unpacked.size()));
    std::fputs(log.Text().c_str(), stdout);
    return 0;
}

TEST(ObjectList, EachRecordIsListedWithItsLayoutsAndValues) {
    zp2test::ChildOptions options;
    options.env = {{"ZP2_LIST_OBJECTS", "1"}};
    const zp2test::ChildResult r = zp2test::RunInChild(ConvertInChild, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Listing());
}

TEST(ObjectList, WithoutTheSwitchOnlyTheStreamLine) {
    zp2test::ChildOptions options;
    // Removed outright, so a value set in the environment of whoever runs the tests cannot reach
    // the child.
    options.unsetEnv = {"ZP2_LIST_OBJECTS"};
    const zp2test::ChildResult r = zp2test::RunInChild(ConvertInChild, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kStreamLine);
}

}  // namespace
