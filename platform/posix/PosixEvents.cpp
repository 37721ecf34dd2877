// Auto-reset events on Linux. Every event of the module shares one mutex and one condition
// variable: a signal sets the event's flag and wakes every waiter, and each waiter takes a
// flag only under the mutex, so a signal is consumed exactly once and a wait on several
// events consumes exactly one of them. The mutex and the condition variable are never
// destroyed, so a thread that signals as its last act can never touch a dead one.
#include <pthread.h>

#include <new>

#include "platform/PlatformCommon.h"

namespace {

struct Event {
    bool signalled = false;
};

pthread_mutex_t eventLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t eventSignalled = PTHREAD_COND_INITIALIZER;

Event* AsEvent(PlatformEvent event) { return static_cast<Event*>(event); }

}  // namespace

PlatformEvent PlatformCreateEvent() {
    if (PlatformShouldFail(PlatformFailEventCreate)) return nullptr;
    return new (std::nothrow) Event;
}

bool PlatformSignalEvent(PlatformEvent event) {
    if (!event || PlatformShouldFail(PlatformFailEventSignal)) return false;
    pthread_mutex_lock(&eventLock);
    AsEvent(event)->signalled = true;
    pthread_cond_broadcast(&eventSignalled);
    pthread_mutex_unlock(&eventLock);
    return true;
}

bool PlatformResetEvent(PlatformEvent event) {
    if (!event) return false;
    pthread_mutex_lock(&eventLock);
    AsEvent(event)->signalled = false;
    pthread_mutex_unlock(&eventLock);
    return true;
}

bool PlatformWaitEvent(PlatformEvent event) { return PlatformWaitAnyEvent(&event, 1) == 0; }

int PlatformWaitAnyEvent(const PlatformEvent* events, int count) {
    if (!events || count <= 0) return -1;
    for (int i = 0; i < count; ++i)
        if (!events[i]) return -1;
    pthread_mutex_lock(&eventLock);
    for (;;) {
        for (int i = 0; i < count; ++i) {
            Event* e = AsEvent(events[i]);
            if (e->signalled) {
                e->signalled = false;
                pthread_mutex_unlock(&eventLock);
                return i;
            }
        }
        pthread_cond_wait(&eventSignalled, &eventLock);
    }
}

void PlatformCloseEvent(PlatformEvent event) {
    if (!event) return;
    // Taking the mutex lets a signal that is still inside its critical section finish first.
    pthread_mutex_lock(&eventLock);
    pthread_mutex_unlock(&eventLock);
    delete AsEvent(event);
}
