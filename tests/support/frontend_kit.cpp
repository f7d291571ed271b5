/*
 * Builds a synthetic ROM archive, starts the front end's resources on it and drives frames with
 * scripted input. Archive::Build lays out the ROM bytes and keeps each entry's host form beside
 * them; FrontEnd publishes that result through sBuilt, from which the two wrapped conversions
 * work. KitPage points a page at KitHandler, which logs messages and answers from scripts. sBuilt,
 * the scripts and the log are shared by the whole process.
 */
#include "tests/support/frontend_kit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/support/game_core.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/resource_files.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace {

// What the conversions of the installed archive need (the child's own copy).
const fekit::Archive::Built* sBuilt = nullptr;

// Keyed by page address. FrontEnd clears neither the scripts nor the messages; ClearKitPages does.
std::map<uint32_t, fekit::Script> sScripts;
std::vector<fekit::Heard> sHeard;

int32_t KitHandler(uint32_t, uint32_t page, int32_t message, int32_t x, int32_t index) {
    const fekit::Heard h{page, message, x, index};
    // Logged before the script runs, so a script that reads Messages() finds its own message last.
    sHeard.push_back(h);
    const auto it = sScripts.find(page);
    return it != sScripts.end() && it->second ? it->second(h) : 0;
}

}  // namespace

// The ROM transfer turns the archive's directory words to host order; the
// entries' data stay as read until their conversion.
extern "C" void __wrap_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    if (sBuilt == nullptr) return;
    auto* d = static_cast<uint8_t*>(destination);
    const uint64_t end = uint64_t(offset) + length;
    // The directory is 8 bytes of header and 16 per entry: with 3 entries it ends 56 bytes after
    // archiveRom. A word cut by either edge of the transfer is left unswapped.
    const uint64_t dirEnd = uint64_t(sBuilt->archiveRom) + 8 + 16 * uint64_t(sBuilt->count);
    for (uint64_t w = sBuilt->archiveRom; w + 4 <= dirEnd; w += 4)
        if (w >= offset && w + 4 <= end) std::reverse(d + (w - offset), d + (w - offset) + 4);
}

// An entry unpacked whole becomes its host form.
extern "C" void __wrap_zp2_convert_asset(uint32_t n, void* address, uint32_t length) {
    if (sBuilt == nullptr) return;
    const auto it = sBuilt->host.find(n);
    // Only a length equal to the host form's is replaced; otherwise the bytes stay as they were
    // unpacked.
    if (it != sBuilt->host.end() && it->second.size() == length) std::memcpy(address, it->second.data(), length);
}

namespace fekit {

Archive::Archive() {
    Put(kButtons, PictureBank(PlainPictures(14)));
    Put(kButtonsBig, PictureBank(PlainPictures(6, 24, 24)));
    Put(kScene, PlainScene());
}

Archive& Archive::Put(uint32_t n, const zp2test::FieldFile& file) {
    // Putting an entry again replaces it, so a test can override the constructor's defaults.
    files_.insert_or_assign(n, file);
    return *this;
}

size_t Archive::Stream(const Bytes& data) {
    streams_.push_back(data);
    return streams_.size() - 1;
}

Archive::Built Archive::Build() const {
    Built b;
    // Entries are numbered without gaps, so the count is the highest number plus one: the defaults
    // 4, 100 and 105 give 106. Numbers not put get 16 filler bytes.
    const uint32_t count = files_.empty() ? 0 : files_.rbegin()->first + 1;
    std::vector<zp2test::ArchiveFile> files;
    for (uint32_t n = 0; n < count; ++n) {
        const auto it = files_.find(n);
        if (it == files_.end()) {
            files.push_back({"COPY", zp2test::SyntheticFiller(16, n)});
            b.host[n] = files.back().data;
        } else {
            files.push_back({"COPY", it->second.Rom()});
            b.host[n] = it->second.Host();
        }
    }
    zp2test::PackedRom rom;
    b.archiveRom = rom.Add(zp2test::BuildArchive(files).bytes);
    b.count = count;
    for (const Bytes& s : streams_) b.streams.push_back(rom.Add(zp2test::EncodeLzhuf(s)));
    b.rom = rom.Take();
    return b;
}

FrontEnd::FrontEnd(const Archive& archive) : built_(archive.Build()) {
    core_ = std::make_unique<zp2test::GameCore>(built_.rom);
    // The wrapped conversions do nothing while this is null, so it is set before the resource
    // calls below. It points into this object, and the destructor clears it.
    sBuilt = &built_;
    D_8004B658 = built_.archiveRom;
    func_80063650();
    if (built_.host.count(kTextBank) != 0) bank_ = func_80063B0C(kTextBank);
    std::memset(D_8017DF58, 0, sizeof D_8017DF58);
}

FrontEnd::~FrontEnd() { sBuilt = nullptr; }

uint32_t FrontEnd::Text(uint32_t id) const {
    if (bank_ == 0) return 0;
    const uint32_t base = func_800639B0(bank_);
    // The bank begins with a table of word offsets, one per id, each counted from the bank's own
    // base.
    return base + GamePtr<uint32_t>(base)[id];
}

void KitPage(uint32_t page, int32_t items, Script script) {
    FrontEndPage& p = *GamePtr<FrontEndPage>(page);
    p = {};
    p.handler = GameWord(reinterpret_cast<const void*>(&KitHandler));
    p.count = items;
    sScripts[page] = std::move(script);
}

std::vector<Heard>& Messages() { return sHeard; }

void ClearKitPages() {
    sHeard.clear();
    sScripts.clear();
}

void Frame(const Pads& pads) {
    for (int i = 0; i < 4; ++i) {
        D_8017CA08[i].button = pads.buttons[i];
        D_8017CA08[i].stick_x = i == 0 ? pads.stickX : 0;
        D_8017CA08[i].stick_y = i == 0 ? pads.stickY : 0;
        D_8017CA08[i].errnum = i == 0 ? 0 : 8;  // port 0 alone is plugged in
    }
    screens::Frame();
}

void Frames(int n, const std::function<Pads(int)>& pads) {
    for (int i = 0; i < n; ++i) Frame(pads ? pads(i) : Pads{});
}

}  // namespace fekit
