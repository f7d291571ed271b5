// The progress password over the live record: encoding and decoding round
// trips on seeded random records, the check symbol, and every refusal leaving
// the record as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/text_entry.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

// Not the game's order: a test alphabet with digits and upper-case letters.
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456";
static_assert(sizeof kAlphabet == 30);

SavedRecord& R() { return D_80182EA8; }

struct Progress {
    s32 layouts[12][6];
    s32 contests[5];
    s32 riders[13];
    bool operator==(const Progress&) const = default;
};

Progress Read() {
    Progress p{};
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) p.layouts[t][l] = R().bestTimes[t].layoutFlags[l];
    for (s32 m = 0; m < 5; ++m) p.contests[m] = R().leagueWords[m];
    for (s32 b = 0; b < 13; ++b) p.riders[b] = R().secondRiders[b];
    return p;
}
void Write(const Progress& p) {
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l) R().bestTimes[t].layoutFlags[l] = p.layouts[t][l];
    for (s32 m = 0; m < 5; ++m) R().leagueWords[m] = p.contests[m];
    for (s32 b = 0; b < 13; ++b) R().secondRiders[b] = p.riders[b];
}

void Fresh() {
    std::memcpy(D_800E4418, kAlphabet, 29);
    Write(Progress{});
    R().bestTimes[12].layoutFlags[0] = 0;
}

std::string Encode() {
    std::memset(D_800E4438, 0x55, sizeof D_800E4438);
    func_800DF4C0(GameWord(D_800E4438));
    return std::string(reinterpret_cast<const char*>(D_800E4438), 13);
}
s32 Decode(const std::string& s) {
    char* buffer = GamePtr<char>(zp2test::TestWord(0));
    std::memset(buffer, 0, 32);
    std::memcpy(buffer, s.data(), std::min<size_t>(s.size(), 31));
    return func_800DF880(GameWord(buffer));
}

// The check symbol over the first eleven bytes as they stand.
char Check(const std::string& s) {
    u16 sum = 0;
    for (s32 i = 0; i < 11; ++i) {
        const s32 c = u8(s[i]);
        sum = u16(sum + (i % 3 == 0 ? c : i % 3 == 1 ? 2 * c : c / 2));
    }
    return kAlphabet[sum % 29];
}

// The password whose value characters hold m, with its check symbol.
std::string FromValues(const u64 m) {
    std::string s;
    u64 v = m;
    for (s32 i = 0; i < 11; ++i) {
        s += kAlphabet[v % 29];
        v /= 29;
    }
    return s + Check(s);
}
constexpr u64 kMix = 0x5A50324D42ull;

TEST(ProgressPassword, RandomRecordsComeBackThroughTheirPasswords) {
    std::mt19937 rng(20261228);
    for (int n = 0; n < 1000; ++n) {
        Fresh();
        Progress p{};
        for (s32 t = 0; t < 12; ++t) {
            const s32 open = s32(rng() % 5);  // layouts 0 .. open-1: a prefix
            for (s32 l = 0; l < open; ++l) p.layouts[t][l] = 1;
        }
        for (s32& c : p.contests) c = s32(rng() % 5);
        for (s32& r : p.riders) r = s32(rng() % 2);
        Write(p);
        const std::string pw = Encode();
        ASSERT_EQ(pw[12], '\0');
        for (s32 i = 0; i < 12; ++i) ASSERT_NE(std::strchr(kAlphabet, pw[i]), nullptr) << pw;
        // Decoding into a record with other progress: flags are raised, the
        // contests take the larger value, the riders take the password's.
        Progress other{};
        for (s32 t = 0; t < 12; ++t) other.layouts[t][0] = s32(rng() % 2);
        for (s32& c : other.contests) c = s32(rng() % 5);
        for (s32& r : other.riders) r = s32(rng() % 2);
        Write(other);
        ASSERT_EQ(Decode(pw.substr(0, 12)), 1) << pw;
        Progress want = other;
        for (s32 t = 0; t < 12; ++t)
            for (s32 l = 0; l < 4; ++l) want.layouts[t][l] |= p.layouts[t][l];
        for (s32 m = 0; m < 5; ++m) want.contests[m] = std::max(p.contests[m], other.contests[m]);
        for (s32 b = 0; b < 13; ++b) want.riders[b] = p.riders[b];
        ASSERT_TRUE(Read() == want) << "record " << n << " " << pw;
    }
}

TEST(ProgressPassword, LayoutDigitsCarryTheHighestOpenLayoutOfTheFirstFour) {
    struct Case {
        const char* name;
        s32 open[6];
        s32 back[6];  // the flags decoding gives on an empty record
    };
    const Case kCases[] = {{"none", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
                           {"0 to 2 open: digit 3", {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
                           {"only layout 3: digit 4", {0, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 0, 0}},
                           {"only layout 1: digit 2", {0, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
                           {"layouts 4 and 5 are not carried", {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : kCases) {
        for (s32 track : {0, 5, 11}) {
            SCOPED_TRACE(std::string(c.name) + " on track " + std::to_string(track));
            Fresh();
            std::copy(c.open, c.open + 6, R().bestTimes[track].layoutFlags);
            const std::string pw = Encode();
            Fresh();
            ASSERT_EQ(Decode(pw.substr(0, 12)), 1);
            for (s32 t = 0; t < 12; ++t)
                for (s32 l = 0; l < 6; ++l)
                    EXPECT_EQ(R().bestTimes[t].layoutFlags[l], t == track ? c.back[l] : 0) << t << " " << l;
        }
    }
}

TEST(ProgressPassword, AnEmptyRecordsPasswordChangesNothing) {
    Fresh();
    const std::string pw = Encode();
    // Nothing set is N = 0, so the value characters are the constant's digits.
    EXPECT_EQ(pw.substr(0, 12), FromValues(kMix));
    Progress some{};
    some.layouts[3][0] = some.layouts[3][1] = 1;
    some.contests[2] = 3;
    Write(some);
    ASSERT_EQ(Decode(pw.substr(0, 12)), 1);
    EXPECT_TRUE(Read() == some);
}

TEST(ProgressPassword, EachPieceOfProgressHasItsPlaceInTheNumber) {
    struct Case {
        const char* name;
        void (*set)();
        u64 n;
    };
    constexpr u64 kFlags = 1ull << 13;
    auto pow5 = [](int k) {
        u64 v = 1;
        while (k-- > 0) v *= 5;
        return v;
    };
    const Case kCases[] = {
        {"bike 12's rider is bit 0", [] { R().secondRiders[12] = 1; }, 1},
        {"bike 0's rider is bit 12", [] { R().secondRiders[0] = 1; }, 1ull << 12},
        {"mode 10's progress is the last digit", [] { R().leagueWords[4] = 3; }, 3 * kFlags},
        {"mode 6's progress", [] { R().leagueWords[0] = 2; }, 2 * pow5(4) * kFlags},
        {"track 11's layouts", [] { R().bestTimes[11].layoutFlags[0] = 1; }, 1 * pow5(5) * kFlags},
        {"track 0's layouts lead", [] { R().bestTimes[0].layoutFlags[1] = 1; }, 2 * pow5(16) * kFlags},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.set();
        EXPECT_EQ(Encode().substr(0, 12), FromValues(c.n ^ kMix));
    }
}

TEST(ProgressPassword, CheckSymbolWeighsTheTypedBytes) {
    // Eleven 'A's: 4 x 65 + 4 x 130 + 3 x 32 = 876, 876 mod 29 = 6.
    Fresh();
    const std::string a(11, 'A');
    EXPECT_EQ(Check(a), kAlphabet[6]);
    // 'A' x 11 is value 0 everywhere: N = the constant, which is in range.
    Progress before = Read();
    EXPECT_EQ(Decode(a + kAlphabet[6]), 1);
    EXPECT_EQ(Read().riders[12], s32(kMix & 1));
    Write(before);
    for (s32 k = 0; k < 29; ++k) {
        if (k == 6) continue;
        EXPECT_EQ(Decode(a + kAlphabet[k]), 0) << k;
    }
}

TEST(ProgressPassword, RefusedPasswordsLeaveTheRecordUnchanged) {
    Fresh();
    Progress p{};
    p.layouts[2][0] = 1;
    p.contests[4] = 2;
    p.riders[0] = p.riders[7] = 1;
    Write(p);
    const std::string good = Encode().substr(0, 12);
    std::string foreign = good;
    foreign[4] = '!';
    std::string wrongCheck = good;
    wrongCheck[11] = kAlphabet[(std::strchr(kAlphabet, good[11]) - kAlphabet + 1) % 29];
    // The largest value the eleven characters hold, and the first number out
    // of range: 5^17 x 2^13 XOR the constant.
    const u64 limit = 6250000000000000ull;
    const std::string outOfRange = FromValues(limit ^ kMix);
    const std::string justInRange = FromValues((limit - 1) ^ kMix);
    // A lower-case password: found by its upper-case symbols, checked on the
    // bytes typed, so it fails unless the check happens to agree.
    std::string lower = good;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    const bool lowerAgrees = Check(lower) == lower[11];
    ASSERT_NE(lower, good);
    struct Case {
        const char* name;
        std::string text;
    };
    const Case kRefused[] = {{"11 characters", good.substr(0, 11)},
                             {"13 characters", good + kAlphabet[0]},
                             {"empty", ""},
                             {"a foreign character", foreign},
                             {"a wrong check", wrongCheck},
                             {"N at 5^17 x 2^13", outOfRange}};
    Write(Progress{});
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.name);
        Write(p);
        EXPECT_EQ(Decode(c.text), 0);
        EXPECT_TRUE(Read() == p);
    }
    if (!lowerAgrees) {
        EXPECT_EQ(Decode(lower), 0);
        EXPECT_TRUE(Read() == p);
    }
    // A lower-case password whose check agrees is taken by its symbols.
    std::string lowerOk = lower.substr(0, 11);
    lowerOk += Check(lowerOk);
    Write(Progress{});
    EXPECT_EQ(Decode(lowerOk), 1);
    EXPECT_TRUE(Read() == p);
    Write(Progress{});
    EXPECT_EQ(Decode(justInRange), 1);
}

TEST(ProgressPassword, ZeroRiderBitsClearRidersWhileProgressStays) {
    Fresh();
    Progress empty{};
    Write(empty);
    R().leagueWords[1] = 0;
    const std::string none = Encode().substr(0, 12);
    Progress earned{};
    for (s32& r : earned.riders) r = 1;
    earned.contests[0] = 4;
    earned.layouts[6][0] = earned.layouts[6][1] = 1;
    Write(earned);
    ASSERT_EQ(Decode(none), 1);
    Progress want = earned;
    for (s32& r : want.riders) r = 0;
    EXPECT_TRUE(Read() == want);
}

}  // namespace
