// The rule table the cartridge transfer applies, built from the ROM once
// before the game's first thread starts and read-only afterwards.
#include <cstdlib>

#include "port/assets/assets.h"
#include "port/assets/rules.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

extern "C" void zp2_assets_init() {
    Zp2RuleSources s{};
    s.rom = zp2_rom(&s.romSize);
    s.fileTable = zp2_image(kZp2FileTableN64, kZp2FileTableWords * 4);
    s.musicTable = D_8004B680;
    s.archive = D_8004B658;
    s.tree = D_8004B650;
    s.treeSize = D_8004B654;
    const int headers = Zp2BuildRules(Zp2GameRules(), s);
    zp2_log("[zp2] %d packed files found in the file table\n", headers);
    static const bool sList = std::getenv("ZP2_LIST_RULES") != nullptr;
    if (!sList) return;
    for (const Zp2Rule& r : Zp2GameRules().list()) zp2_log("[zp2] rule %08X-%08X %s\n", r.start, r.end, r.description);
}
