// Until the request handlers exist each served request ends with outcome 0,
// so whatever posts it goes on as without a pak.
#include <gtest/gtest.h>

#include "game/core/address.h"
#include "game/pak/pak.h"
#include "tests/game/pak/pak_fixture.h"
#include "zp2_data.h"

namespace {

TEST(PakPlaceholders, EveryServedRequestEndsWithOutcomeZero) {
    auto r = pakfix::Run([] {
        pakfix::Start();
        zp2test::ChildChecks check;
        for (u32 type = 1; type <= 7; ++type) {
            check.Case("type " + std::to_string(type));
            pakfix::sDone.clear();
            func_80070BCC(0, type, pakfix::CallbackWord());
            pakfix::Frames(8);
            CHILD_CHECK_EQ(check, pakfix::sDone.size(), 1u);
            CHILD_CHECK_EQ(check, pakfix::sDone.empty() ? -9 : pakfix::sDone[0].outcome, 0);
            CHILD_CHECK_EQ(check, D_80188930, -1);
            CHILD_CHECK(check, !pakfix::InList(pakfix::PakScreen()));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
