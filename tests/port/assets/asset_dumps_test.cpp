// The asset dumps. The switches are read once per process, so each case runs
// in a child of its own, started before anything in this binary has read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"
#include "tests/support/child_process.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::TempDir;

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(AssetDumps, AFileThatFitsNothingIsDumpedOnceWithBothSwitches) {
    TempDir work;
    TempDir folder;
    const Bytes first = assettest::Filler(40), again = assettest::Filler(44), resource = assettest::Filler(48);
    zp2test::ChildOptions options;
    options.env = {{"ZP2_SAVE_UNCONVERTED", "1"}, {"ZP2_DUMP_UNKNOWN", folder.path()}};
    options.workDir = work.path();
    auto r = zp2test::RunInChild(
        [&] {
            Bytes a = first, b = again, c = resource;
            ConvertUnknown("asset", 0x2A, a.data(), uint32_t(a.size()));
            // Whole as soon as the guesser returns.
            CHILD_EXPECT(work.Read("unconv_asset_2A.bin") == AsString(first));
            CHILD_EXPECT(folder.Read("asset_2A.bin") == AsString(first));
            ConvertUnknown("asset", 0x2A, b.data(), uint32_t(b.size()));
            ConvertUnknown("pack resource", 0x1F, c.data(), uint32_t(c.size()));
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "[zp2] asset 2A loaded (40 bytes, not converted)\n"
              "[zp2] pack resource 1F loaded (48 bytes, not converted)\n");
    EXPECT_EQ(work.Read("unconv_asset_2A.bin"), AsString(first));
    EXPECT_EQ(folder.Read("asset_2A.bin"), AsString(first));
    EXPECT_EQ(work.Read("unconv_pack resource_1F.bin"), AsString(resource));
    EXPECT_EQ(folder.Read("res_1F.bin"), AsString(resource));
}

TEST(AssetDumps, NoSwitchNoFile) {
    TempDir work;
    zp2test::ChildOptions options;
    options.workDir = work.path();
    options.unsetEnv = {"ZP2_SAVE_UNCONVERTED", "ZP2_DUMP_UNKNOWN", "ZP2_DUMP_TEXT"};
    auto r = zp2test::RunInChild(
        [&] {
            Bytes a = assettest::Filler(40);
            ConvertUnknown("asset", 0x2A, a.data(), uint32_t(a.size()));
            Bytes text = zp2test::TextBank({u"A"}).Rom();
            zp2_convert_asset(78, text.data(), uint32_t(text.size()));
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(work.Read("unconv_asset_2A.bin"), "");
    EXPECT_EQ(work.Read("zp2_text.txt"), "");
}

TEST(AssetDumps, TheTextBankIsWrittenOneLinePerString) {
    TempDir work;
    zp2test::ChildOptions options;
    options.env = {{"ZP2_DUMP_TEXT", "1"}};
    options.workDir = work.path();
    // Line breaks, a character beyond ASCII, a string whose offset lies past
    // the file, and a last string without its 0.
    // The file is whole as soon as the conversion returns; each bank loaded
    // writes it anew.
    zp2test::FieldFile f = zp2test::TextBank({u"Hi\nyou\r!", u"caf\u00e9\u0080\u007f", u"x", u"end"});
    f.At(8).U32(0x1000);
    Bytes bank = f.Rom();
    bank.resize(bank.size() - 1);  // the last string's 0 is cut in half
    Bytes second = zp2test::TextBank({u"ok"}).Rom();
    second.resize(second.size() - 2);  // no 0 at all: "ok" ends the file
    const std::string want = "0: Hi|you|!\n1: caf??\x7f\n2: \n3: end\n";
    auto r = zp2test::RunInChild(
        [&] {
            Bytes b = bank;
            zp2_convert_asset(78, b.data(), uint32_t(b.size()));
            CHILD_EXPECT(work.Read("zp2_text.txt") == want);
            Bytes c = second;
            zp2_convert_asset(78, c.data(), uint32_t(c.size()));
            CHILD_EXPECT(work.Read("zp2_text.txt") == "0: ok\n");
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "[zp2] asset 78: text, 4 strings\n[zp2] asset 78: text, 1 strings\n");
}

}  // namespace
