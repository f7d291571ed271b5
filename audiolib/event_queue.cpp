// The players' time-ordered event queue: each item holds its time after the
// item before it, in microseconds.
#include "audiolib/synth.h"

namespace {

// A delay that asks for the place behind the last item rather than for a time.
constexpr int32_t kAtTheEnd = 0x7FFFFFFF;

EventItem* Item(uint32_t word) { return AudioPtr<EventItem>(word); }

}  // namespace

void alEvtqNew(EventQueue* queue, EventItem* items, int32_t count) {
    queue->freeList = {};
    queue->allocList = {};
    queue->eventCount = 0;
    for (int32_t i = 0; i < count; ++i) alLink(&items[i].link, &queue->freeList);
}

// Walks the list, taking each item's delta off the delay. With deltas 10 and 20, an event posted
// at 15 gets delta 5 and the item after it drops from 20 to 15. Events at equal times keep their
// posting order. With no free item the event is dropped without notice.
void alEvtqPostEvent(EventQueue* queue, const SynthEvent* event, int32_t delta) {
    EventItem* item = Item(queue->freeList.next);
    if (!item) return;
    alUnlink(&item->link);
    item->event = *event;
    item->event.pad[0] = item->event.pad[1] = 0;
    int32_t left = delta;
    for (ListLink* at = &queue->allocList;; at = AudioPtr<ListLink>(at->next)) {
        EventItem* next = Item(at->next);
        if (!next) {
            item->delta = delta == kAtTheEnd ? 0 : left;
            alLink(&item->link, at);
            return;
        }
        if (next->delta > left) {
            item->delta = left;
            next->delta -= left;
            alLink(&item->link, at);
            return;
        }
        left -= next->delta;
    }
}

// Returns the time since the item before it. An empty queue gives type -1 and delta 0, so callers
// must look at the type.
int32_t alEvtqNextEvent(EventQueue* queue, SynthEvent* event) {
    EventItem* item = Item(queue->allocList.next);
    if (!item) {
        event->type = -1;
        return 0;
    }
    alUnlink(&item->link);
    *event = item->event;
    alLink(&item->link, &queue->freeList);
    return item->delta;
}

void alEvtqFlush(EventQueue* queue) {
    while (EventItem* item = Item(queue->allocList.next)) {
        alUnlink(&item->link);
        alLink(&item->link, &queue->freeList);
    }
}

void alEvtqFlushType(EventQueue* queue, int16_t type) {
    EventItem* item = Item(queue->allocList.next);
    while (item) {
        // Read before the item moves to the free list, which rewrites its link.
        EventItem* next = Item(item->link.next);
        if (item->event.type == type) {
            // The next item takes over the removed delta, so later events keep their times.
            if (next) next->delta += item->delta;
            alUnlink(&item->link);
            alLink(&item->link, &queue->freeList);
        }
        item = next;
    }
}
