// The test harness's switches as the rest of the port sees them.
#pragma once

extern "C" {
// 0 in normal play; 1 or 2 in a test run.
int zp2_test_mode();
// In test mode, clears the stack below the caller so runs repeat exactly.
void zp2_test_scrub();
}
