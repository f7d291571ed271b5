// The walk over a track's level-object list: rows that carry no length of
// their own, each stepped over by the length its spawner answers. It works
// on plain bytes, apart from game memory.
#pragma once

#include "game/core/types.h"

// What the walk knows of a row type: the length its spawner consumes, 0 for
// the types that end the list, -1 for those that have no spawner.
s32 LevelRowLength(u8 type);

// Spawns the row of this type at byte `at` and answers the length it consumed.
using LevelRowSpawn = s32 (*)(void* context, u8 type, u32 at);

// Calls spawn for each row up to one of an end type, and answers how many
// rows it handed on. A type without a spawner, an answer of 0 or less, a row
// that would pass `size` and a list without an end row each stop the walk
// with a log line; no byte at or past `size` is read, by the walk or
// (within its row's length) by a spawner.
s32 WalkLevelRows(const u8* rows, u32 size, LevelRowSpawn spawn, void* context);
