// Scripted stand-ins for the front end's two pak pages, on the game's own
// screen records, and the pak screen's record with its real callbacks:
//  - the message page answers the message request on top from a queue of
//    answers (kCancel: the last choice shown, as a cancel press gives), then
//    pops it, closes itself and focuses the pak screen;
//  - the note-manager page pushes a note list for its port when it opens and
//    then, whenever its own request is on top, takes the next scripted step.
// Header only: the test links the screen list and the pak code as game code.
#pragma once

#include <deque>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "zp2_data.h"

namespace pakpages {

constexpr s32 kCancel = -100;

struct NoteStep {
    enum Kind { kRefresh, kChoose, kLeave } kind;
    s32 index = 0;  // for kChoose: the listed note to delete, with confirmation
};

inline std::deque<s32> sAnswers;
inline std::vector<PakRequest> sMessages;  // each message request as the page first saw it
inline std::deque<NoteStep> sNoteSteps;
inline std::vector<PakRequest> sNoteRequests;  // each note-manager request as it opened

inline PakRequest& TopRequest() { return D_801887D0[D_80188930]; }
inline bool TopIs(u32 type) { return D_80188930 >= 0 && TopRequest().type == type; }

inline void Leave(u32 page) {
    D_80188930 -= 1;
    func_800620CC(page);
    func_8006211C(GameWord(&D_80093EE4));
}

inline void Nothing(u32) {}
inline void NothingFocused(u32, s32) {}

inline void MessageOpen(u32) {
    if (TopIs(kPakMessage)) sMessages.push_back(TopRequest());
}
inline void MessageUpdate(u32, s32) {
    if (!TopIs(kPakMessage) || sAnswers.empty()) return;
    PakRequest& r = TopRequest();
    s32 answer = sAnswers.front();
    sAnswers.pop_front();
    if (answer == kCancel) answer = r.w[4] != 0 ? 2 : r.w[3] != 0 ? 1 : 0;
    r.result = answer;
    Leave(PakMessagePage());
}

inline void NoteOpen(u32) {
    if (!TopIs(kPakNoteManager)) return;
    sNoteRequests.push_back(TopRequest());
    func_80071200(0, s32(TopRequest().w[0]));
}
inline void NoteUpdate(u32, s32) {
    if (!TopIs(kPakNoteManager) || sNoteSteps.empty()) return;
    const NoteStep step = sNoteSteps.front();
    sNoteSteps.pop_front();
    const s32 port = s32(TopRequest().w[0]);
    switch (step.kind) {
    case NoteStep::kRefresh:
        func_80071200(0, port);
        break;
    case NoteStep::kChoose:
        func_8007128C(0, port, step.index, 1);
        break;
    case NoteStep::kLeave:
        Leave(PakNoteManagerPage());
        break;
    }
}

inline u32 Fn(const void* f) { return GameWord(f); }

inline void Set(ScreenRecord& r, void (*open)(u32), void (*update)(u32, s32)) {
    r.open = Fn(reinterpret_cast<const void*>(open));
    r.close = Fn(reinterpret_cast<const void*>(&Nothing));
    r.update = Fn(reinterpret_cast<const void*>(update));
    r.draw = Fn(reinterpret_cast<const void*>(&NothingFocused));
    r.period = 1;
}

// The three records, scripts emptied.
inline void Install() {
    Set(*GamePtr<ScreenRecord>(PakMessagePage()), &MessageOpen, &MessageUpdate);
    Set(*GamePtr<ScreenRecord>(PakNoteManagerPage()), &NoteOpen, &NoteUpdate);
    ScreenRecord& pak = D_80093EE4;
    pak.open = Fn(reinterpret_cast<const void*>(&func_800705E0));
    pak.close = Fn(reinterpret_cast<const void*>(&func_800705E8));
    pak.update = Fn(reinterpret_cast<const void*>(&func_800705F0));
    pak.draw = Fn(reinterpret_cast<const void*>(&func_800707A0));
    pak.period = 1;
    sAnswers.clear();
    sMessages.clear();
    sNoteSteps.clear();
    sNoteRequests.clear();
}

}  // namespace pakpages
