// Worker threads on Linux: pthreads with at least 1 MiB of stack.
//
// The caller never joins a thread. The layer joins ended threads itself (at the next start,
// and when the module is unloaded), so that no thread is still running its last
// instructions in the module's code when the host unloads the module.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/PlatformCommon.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kMinimumStack = size_t{4} << 20;  // sanitizers make frames much larger
#else
constexpr size_t kMinimumStack = size_t{1} << 20;
#endif

struct ThreadStart {
    PlatformThreadEntry entry;
    void* arg;
    pthread_t thread;   // set by the thread itself once its entry has returned
    ThreadStart* next;  // in the list of ended threads
};

pthread_mutex_t endedLock = PTHREAD_MUTEX_INITIALIZER;
ThreadStart* endedThreads = nullptr;

void* ThreadMain(void* p) {
    auto* start = static_cast<ThreadStart*>(p);
    start->entry(start->arg);
    pthread_mutex_lock(&endedLock);
    start->thread = pthread_self();
    start->next = endedThreads;
    endedThreads = start;
    pthread_mutex_unlock(&endedLock);
    return nullptr;
}

// Joins every thread whose entry has returned; each is at most a few instructions from its end.
void ReapEndedThreads() {
    pthread_mutex_lock(&endedLock);
    ThreadStart* list = endedThreads;
    endedThreads = nullptr;
    pthread_mutex_unlock(&endedLock);
    while (list) {
        ThreadStart* next = list->next;
        pthread_join(list->thread, nullptr);
        delete list;
        list = next;
    }
}

__attribute__((destructor)) void ReapAtUnload() { ReapEndedThreads(); }

size_t StackBytes(uint32_t requested) {
    size_t bytes = std::max<size_t>(requested, kMinimumStack);
    bytes = std::max<size_t>(bytes, PTHREAD_STACK_MIN);
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0) bytes = (bytes + size_t(page) - 1) / size_t(page) * size_t(page);
    return bytes;
}

}  // namespace

bool PlatformStartThread(PlatformThreadEntry entry, void* arg, uint32_t stackSize) {
    if (!entry || PlatformShouldFail(PlatformFailThreadStart)) return false;
    ReapEndedThreads();
    auto* start = new (std::nothrow) ThreadStart{entry, arg, pthread_t{}, nullptr};
    if (!start) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete start;
        return false;
    }
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attr, StackBytes(stackSize)) == 0 &&
                   pthread_create(&thread, &attr, ThreadMain, start) == 0;
    pthread_attr_destroy(&attr);
    if (!started) delete start;
    return started;
}
