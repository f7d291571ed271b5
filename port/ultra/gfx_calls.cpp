// The game's SP task calls and the frame loop's side of the hand-off, on the
// one hand-off the process has.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "audiolib/host_audio.h"
#include "port/crash/crash.h"
#include "port/interp/interp.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/testmode.h"
#include "port/ultra/gfx_checks.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/ultra_link.h"
#include "zp2_data.h"

namespace {

uint32_t WordToN64(uint32_t word) { return zp2_pc_to_n64(reinterpret_cast<const void*>(uintptr_t(word))); }
const uint32_t* N64ToHost(uint32_t n64) { return static_cast<const uint32_t*>(zp2_n64_to_pc(n64)); }
// A command without an N64 address is given by the low 32 bits of its host address, so a report
// still names a place.
uint32_t CmdN64(const uint32_t* c) {
    uint32_t n64 = zp2_pc_to_n64(c);
    return n64 ? n64 : uint32_t(uintptr_t(c));
}
const DlMemory kMemory{WordToN64, N64ToHost, CmdN64, zp2_readable};

class PortHandoffHost : public GfxHandoffHost {
public:
    void PostEvent(int event) override { Zp2PostEvent(event); }
    uint32_t Retraces() override { return gRetraces.load(); }
    void InterpSubmit() override { zp2_interp_submit(); }
    int TestMode() override { return zp2_test_mode(); }
    void TestSwitched() override { gLastSwitchNs.store(Zp2NowNs()); }
    void Scrub() override { zp2_test_scrub(); }
    void AudioRun(uint32_t list, uint32_t commands) override {
        zp2_audio_run_task(reinterpret_cast<const void*>(uintptr_t(list)), commands);
    }
    void Checks(uint32_t list) override {
        // Both switches are read at the first hand-over and kept; changing the environment later
        // has no effect.
        static const bool sStale = std::getenv("ZP2_STALE") != nullptr;
        static const bool sDlLog = std::getenv("ZP2_DL_LOG") != nullptr;
        const uint32_t* l = reinterpret_cast<const uint32_t*>(uintptr_t(list));
        if (sStale) {
            // Static, so the limit of 30 reports spans the whole run and not a single list.
            static StaleCheck sCheck;
            std::string out;
            // D_80173C10 holds a host address and is read afresh at each hand-over; the check
            // compares N64 addresses, so it is translated first.
            uint32_t area = zp2_pc_to_n64(reinterpret_cast<const void*>(uintptr_t(D_80173C10)));
            sCheck.Run(l, gGfxTasks.load(), area, kMemory, out);
            if (!out.empty()) zp2_log("%s", out.c_str());
        }
        if (sDlLog) {
            // Opened once, which empties the log of an earlier run. If that fails, the file stays
            // null and logging is skipped for the rest of the run. The flush after each line keeps
            // the log complete up to a crash.
            static FILE* sFile = std::fopen("dl_log.txt", "w");
            if (sFile) {
                std::string line = Zp2DlLogLine(l, gGfxTasks.load(), kMemory);
                std::fprintf(sFile, "%s\n", line.c_str());
                std::fflush(sFile);
            }
        }
    }
};

GfxHandoff& Handoff() {
    static PortHandoffHost sHost;
    static GfxHandoff& sHandoff = *new GfxHandoff(sHost);  // never destroyed: threads may still wait on it at exit()
    return sHandoff;
}

uint32_t Word(uint32_t address) { return *reinterpret_cast<const uint32_t*>(uintptr_t(address)); }

}  // namespace

extern "C" {

void func_80086BD4(uint32_t task) {
    // Without a task there is no record, so its fields must not be read. Otherwise type, data and
    // size come from offsets 0, 48 and 52 of the record.
    if (task == 0) {
        Handoff().SpStart(0, 0, 0, 0);
        return;
    }
    Handoff().SpStart(task, Word(task + kSpTaskType), Word(task + kSpTaskData), Word(task + kSpTaskSize));
}

void func_80086D28() { Handoff().Yield(); }
int32_t func_80086D48(uint32_t task) { return Handoff().Yielded(task) ? 1 : 0; }

// Waits up to ms milliseconds and returns null when no list came. The list stays in flight until
// zp2_gfx_done, so a second take before that gets the same list again.
const void* zp2_take_gfx(int ms) { return Handoff().Take(ms); }
void zp2_gfx_done() { Handoff().Done(); }
uint32_t zp2_gfx_stamp() { return Handoff().Stamp(); }

}  // extern "C"
