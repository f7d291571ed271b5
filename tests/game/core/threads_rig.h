// The game's threads in a test child: the idle thread started as the program
// starts it, its main thread and relay, and fake logic and transition
// threads that answer the scheduler by the message protocol. The test sends
// the retraces itself (the retrace timer never starts) and draws the graphics
// tasks itself, so a run goes message by message and repeats exactly.
//
// The neighbours are recording fakes (threads_fakes.cpp); every call, every
// message a fake client gets ("logic", "transition"), every task drawn
// ("draw") and every retrace sent ("retrace") lands in the watched-calls log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "tests/support/call_watch.h"

namespace zp2test {

enum Client { kLogic = 0, kTransition = 1 };

// What the wrapped N64 calls answer, set before the threads start.
struct RigSetup {
    uint8_t portPattern = 0x1;            // active controller ports
    uint8_t portErrors[4] = {0, 8, 8, 8};  // error byte of each status record
    int32_t audioEnabled = 0;             // D_800925C4
    int32_t highRes = 0;
    bool autoDraw = true;  // draw every task as soon as it is handed over
    bool holdTransition = false;  // the transition thread never answers, not even the start's 19
};

class ThreadsRig {
public:
    // Starts the idle thread (priority 127, as the program starts it) and
    // waits until every game thread waits.
    explicit ThreadsRig(const RigSetup& setup = {});

    // Sends a message from the test as an event would and settles; with
    // autoDraw, also draws whatever task was handed over.
    bool Send(uint32_t queue, uint32_t message);
    // The code cell's address of a main-queue message, sent to main.
    bool SendCode(int32_t code);
    bool Retrace();
    // Draws every handed-over graphics task and settles after each; answers
    // how many were drawn.
    int Draw();

    // A client's replies: held ones are not sent (the test sends them).
    static void Hold(Client c, bool hold);
    bool autoDraw;
};

// The address of the code cell of a message code (0 when it has none).
uint32_t CodeCell(int32_t code);
// The host address word of an N64 address.
uint32_t HostWord(uint32_t n64);

// Calls of one name in the log, from the index given on.
std::vector<WatchedCall> CallsFrom(size_t from, const std::string& name);
// The codes a client got from the log index on.
std::vector<uint64_t> ClientCodes(size_t from, Client c);
// The current length of the log.
size_t LogMark();

// What the wrapped N64 calls answer (the rig sets it at its start).
void SetRigAnswers(const RigSetup& setup);

// Pads the wrapped controller read leaves in D_80192840.
void SetPadsRead(const OSContPad (&pads)[4]);

}  // namespace zp2test
