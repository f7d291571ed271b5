// The game threads' messages: a message is the address of a word in game
// memory, its code cell, which holds the code; a receiver reads the cell.
#pragma once

#include "game/core/address.h"
#include "zp2_data.h"

namespace zp2msg {

// Every send between game threads is made without blocking: a full queue
// drops the message.
inline void Send(OSMesgQueue& queue, s32& cell) { func_8007CE48(GameWord(&queue), GameWord(&cell), 0); }

// Blocks until a message arrives and answers its code.
inline s32 Receive(OSMesgQueue& queue) {
    u32 message = 0;
    func_8007CD08(GameWord(&queue), GameWord(&message), 1);
    return *GamePtr<s32>(message);
}

}  // namespace zp2msg
