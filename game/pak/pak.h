// Controller pak and saved data as the rest of the game calls it. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// The request stack holds this many requests (indices 0 to 7).
constexpr s32 kPakStackSize = 8;

// The request types. 8 and 9 are never posted.
enum : u32 {
    kPakPresence = 1,
    kPakStatus = 2,
    kPakNoteList = 3,
    kPakDelete = 4,
    kPakRoom = 5,
    kPakLoad = 6,
    kPakWrite = 7,
    kPakMessage = 10,
    kPakNoteManager = 11,
};

// Port accessory statuses (D_80188AEC).
enum : s32 {
    kPakUnchecked = 0,
    kPakNone = 1,
    kPakWorking = 2,
    kPakGivenUp = 3,
    kPakFull = 4,
    kPakRumble = 5,
    kPakInserted = 6,
    kPakNotRumble = 7,
};

// One entry of the note list (D_80188B5C, 16 of them).
struct PakNoteEntry {
    u32 listed;
    u32 own;  // the game's own save note
    u8 file;
    u8 pad9[3];
    u8 state[30];  // the note's PakNoteState
    u8 pad42[2];
};
static_assert(sizeof(PakNoteEntry) == 44);
static_assert(offsetof(PakNoteEntry, file) == 8 && offsetof(PakNoteEntry, state) == 12);

// Pak thread: a controller query into D_80192860; a port's six motor and
// rumble words cleared.
void PakQueryControllers();
void PakClearPortWords(s32 port);

// The front end's pages that serve the dialog requests: the message page
// (type 10) and the note-manager page (type 11).
u32 PakMessagePage();
u32 PakNoteManagerPage();

extern "C" {
// The cup track list of game modes 6 to 9, else 0.
u32 func_800669F8(s32 mode);
// One profile record's defaults (index: of the human or computer racer).
void func_80066A60(u32 record, s32 index, s32 human);
// The saved record's defaults; archive entry of the stored ghost (0 above 11).
void func_80066C44();
s32 func_80066FD0(s32 track, s32 layout);

// Pak character set, note names as 16-bit text, the save checksum and the
// size of the note that holds a payload.
s32 func_80070268(s32 code);
s32 func_80070354(s32 character);
void func_80070454(u32 name, u32 out);
u32 func_80070560(u32 data, u32 length);
s32 func_800705D0(s32 payload);

// The pak screen: its callbacks (only the update does something).
void func_800705E0(u32 inputs);
void func_800705E8(u32 inputs);
void func_800705F0(u32 inputs, s32 focused);
void func_800707A0(u32 inputs, s32 focused);

// The pak thread: serves the stack until it is back below the level it found
// (page: the screen that serves the dialog request, 0xFFFFFFFF for none).
void func_800707A8(u32 page);
void func_80070B0C(u32 argument);
// Starts the controller-pak thread, given the relay queue.
void func_80070B24(u32 queue);

// Requests: each poster opens the pak screen (unless it is open already, then
// the post is dropped) and the screen ends with callback(inputs, outcome).
void func_80070BCC(u32 ignored, u32 type, u32 callback);
void func_80070C3C(u32 ignored, u32 callback);
void func_80070C88(u32 ignored, u32 callback);
void func_80070CD4(u32 ignored, u32 callback, s32 port, s32 size);
void func_80070D50(u32 ignored, u32 callback, s32 port, u32 reader);
void func_80070DC4(u32 ignored, u32 callback, s32 port, s32 size, u32 writer);
void func_80070E40(u32 ignored, u32 callback, s32 port, s32 message, s32 choice1, s32 choice2, s32 choice3);

// Port queries: the first port with a controller pak, or -1; 0 while host
// rumble is on, else the first port with a rumble pak, or -1.
s32 func_80070ED4();
s32 func_80070F18();

// Pak thread only: a message or the note manager on top of the running
// request; the chosen index, or -1 for the note manager.
s32 func_80070F50(s32 message, s32 port, s32 choice1, s32 choice2, s32 choice3, u32 argument1, u32 argument2);
s32 func_80071108(s32 port, s32 needed);
// Pushes on top of the running request: the note list, a note's delete.
void func_80071200(u32 ignored, s32 port);
void func_8007128C(u32 ignored, s32 port, s32 index, s32 confirm);

// The request handlers (pak thread), given the menu input records.
void func_80071A28(u32 inputs);
void func_80071D04(u32 inputs);
void func_80071EA4(u32 inputs, s32 port);
void func_800721A8(u32 inputs, s32 port, s32 index, s32 confirm);
void func_80072550(u32 inputs, s32 port, s32 needed);
void func_800727EC(u32 inputs, s32 port, u32 reader);
void func_80072AD4(u32 inputs, s32 port, s32 size, u32 writer);

// Pak thread: the port check (mode 0 presence, 1 status query, 2 before an
// operation), the write test, a new pak's announcement, and the check of a
// pak call's result (1: try again).
void func_800716E4(u32 inputs, s32 port, s32 mode);
s32 func_80071408(s32 port);
void func_80071360(s32 port);
s32 func_80072340(s32 result, s32 port, s32 needed);

// The rumble-pak service of one frame (reset: all motors stop).
void func_80072E00(s32 reset);
// A rumble request for the human player driving racer (a RacerState).
void func_800732D8(u32 racer, s32 length, s32 period);
}
