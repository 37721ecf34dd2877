// Worker threads on Linux: pthreads with at least 1 MiB of stack.
//
// The caller never joins a thread. The layer joins threads itself (ended ones at the next
// start, all of them when the module is unloaded), so that no thread is still running its
// last instructions in the module's code when the host unloads the module.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/PlatformCommon.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t MinimumStack = size_t{4} << 20;  // sanitizers make frames much larger
#else
constexpr size_t MinimumStack = size_t{1} << 20;
#endif

struct ThreadStart {
    PlatformThreadEntry entry;
    void* arg;
    pthread_t thread;
    bool ended;         // its entry has returned
    ThreadStart* next;  // in the list of threads not yet joined
};

// Every started thread stays listed until it is joined. A thread whose entry has returned
// (its caller may already be done with it) can still be in its last instructions, so the
// unload joins every listed thread, ended or not.
pthread_mutex_t threadsLock = PTHREAD_MUTEX_INITIALIZER;
ThreadStart* threads = nullptr;

void* ThreadMain(void* p) {
    auto* start = static_cast<ThreadStart*>(p);
    start->entry(start->arg);
    pthread_mutex_lock(&threadsLock);
    start->ended = true;
    pthread_mutex_unlock(&threadsLock);
    return nullptr;
}

// Joins the listed threads (only those whose entry has returned, unless all); each of those
// is at most a few instructions from its end.
void JoinThreads(bool all) {
    pthread_mutex_lock(&threadsLock);
    ThreadStart* joinable = nullptr;
    for (ThreadStart** link = &threads; *link;) {
        ThreadStart* t = *link;
        if (all || t->ended) {
            *link = t->next;
            t->next = joinable;
            joinable = t;
        } else {
            link = &t->next;
        }
    }
    pthread_mutex_unlock(&threadsLock);
    while (joinable) {
        ThreadStart* next = joinable->next;
        pthread_join(joinable->thread, nullptr);
        delete joinable;
        joinable = next;
    }
}

__attribute__((destructor)) void JoinAtUnload() { JoinThreads(true); }

size_t StackBytes(uint32_t requested) {
    size_t bytes = std::max<size_t>(requested, MinimumStack);
    bytes = std::max<size_t>(bytes, PTHREAD_STACK_MIN);
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0) bytes = (bytes + size_t(page) - 1) / size_t(page) * size_t(page);
    return bytes;
}

}  // namespace

bool PlatformStartThread(PlatformThreadEntry entry, void* arg, uint32_t stackSize) {
    if (!entry || PlatformShouldFail(PlatformFailThreadStart)) return false;
    JoinThreads(false);
    auto* start = new (std::nothrow) ThreadStart{entry, arg, pthread_t{}, false, nullptr};
    if (!start) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete start;
        return false;
    }
    // Listed before it runs, so that no started thread can be missed by a join.
    pthread_mutex_lock(&threadsLock);
    bool started = pthread_attr_setstacksize(&attr, StackBytes(stackSize)) == 0 &&
                   pthread_create(&start->thread, &attr, ThreadMain, start) == 0;
    if (started) {
        start->next = threads;
        threads = start;
    }
    pthread_mutex_unlock(&threadsLock);
    pthread_attr_destroy(&attr);
    if (!started) delete start;
    return started;
}

void PlatformYieldThread() { sched_yield(); }
