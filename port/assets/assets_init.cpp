// The rule table the cartridge transfer applies, built once before the game's
// first thread starts and read-only afterwards.
#include <cstdlib>

#include "port/assets/assets.h"
#include "port/assets/rules.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "zp2_data.h"

namespace {

Zp2Rules sRules;

}  // namespace

void AddRule(uint32_t start, uint32_t end, int kind, const char* description, Zp2Converter converter) {
    sRules.Add({start, end, kind, description, converter});
}

extern "C" void zp2_assets_init() {
    Zp2RuleSources s{};
    s.rom = zp2_rom(&s.romSize);
    s.fileTable = zp2_image(kZp2FileTableN64, kZp2FileTableWords * 4);
    s.musicTable = D_8004B680;
    s.archive = D_8004B658;
    s.tree = D_8004B650;
    s.treeSize = D_8004B654;
    const int headers = Zp2BuildRules(sRules, s);
    zp2_log("[zp2] %d packed files found in the file table\n", headers);
    static const bool sList = std::getenv("ZP2_LIST_RULES") != nullptr;
    if (!sList) return;
    for (const Zp2Rule& r : sRules.list()) zp2_log("[zp2] rule %08X-%08X %s\n", r.start, r.end, r.description);
}

extern "C" void zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    sRules.Apply(offset, static_cast<uint8_t*>(destination), length);
}
