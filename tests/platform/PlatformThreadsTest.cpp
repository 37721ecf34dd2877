// Worker threads: started with the runtime's stack figure, never joined by the caller.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace {

constexpr uint32_t WorkerStack = 200000;  // what the job runner asks for

struct Probe {
    PlatformEvent done = PlatformCreateEvent();
    std::thread::id thread;
    size_t stackSize = 0;
    int value = 0;
    ~Probe() { PlatformCloseEvent(done); }
};

void RecordThread(void* arg) {
    auto* probe = static_cast<Probe*>(arg);
    probe->thread = std::this_thread::get_id();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe->stackSize);
        pthread_attr_destroy(&attr);
    }
    PlatformSignalEvent(probe->done);
}

TEST(PlatformThreads, RunsTheEntryOnAThreadOfItsOwn) {
    Probe probe;
    ASSERT_TRUE(PlatformStartThread(RecordThread, &probe, WorkerStack));
    ASSERT_TRUE(PlatformWaitEvent(probe.done));
    EXPECT_NE(probe.thread, std::this_thread::get_id());
}

// The Windows figure is the stack committed at start, not a limit, so a Linux worker gets
// at least 1 MiB whatever is asked, and more when more is asked.
TEST(PlatformThreads, StackIsAtLeastOneMebibyte) {
    const struct {
        uint32_t requested;
        size_t atLeast;
    } cases[] = {{0, 1 << 20}, {WorkerStack, 1 << 20}, {8u << 20, 8u << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        Probe probe;
        ASSERT_TRUE(PlatformStartThread(RecordThread, &probe, c.requested));
        ASSERT_TRUE(PlatformWaitEvent(probe.done));
        EXPECT_GE(probe.stackSize, c.atLeast);
    }
}

// A worker that keeps large buffers on its stack (the rank equaliser's histograms) runs
// with the runner's stack figure.
__attribute__((noinline)) int UseStack(size_t bytes) {
    volatile char* block = static_cast<char*>(__builtin_alloca(bytes));
    for (size_t i = 0; i < bytes; ++i) block[i] = 1;
    int sum = 0;
    for (size_t i = 0; i < bytes; i += 4096) sum += block[i];
    return sum;
}

void DeepWorker(void* arg) {
    auto* probe = static_cast<Probe*>(arg);
    probe->value = UseStack(600 * 1024);
    PlatformSignalEvent(probe->done);
}

TEST(PlatformThreads, LargeStackFramesFit) {
    Probe probe;
    ASSERT_TRUE(PlatformStartThread(DeepWorker, &probe, WorkerStack));
    ASSERT_TRUE(PlatformWaitEvent(probe.done));
    EXPECT_EQ(probe.value, 600 * 1024 / 4096);
}

// Thread after thread, as the runner starts a fresh thread for every job: ended threads
// must not pile up.
TEST(PlatformThreads, ThousandsOfShortThreads) {
    constexpr int Slots = 8;
    constexpr int Jobs = 3000;
    struct Slot {
        PlatformEvent done = PlatformCreateEvent();
        int jobs = 0;
    } slots[Slots];
    std::vector<PlatformEvent> done;
    for (Slot& s : slots) done.push_back(s.done);
    auto job = [](void* arg) {
        auto* slot = static_cast<Slot*>(arg);
        ++slot->jobs;
        PlatformSignalEvent(slot->done);
    };
    int started = 0;
    for (; started < Slots; ++started) ASSERT_TRUE(PlatformStartThread(job, &slots[started], WorkerStack));
    for (int finished = 0; finished < Jobs; ++finished) {
        int s = PlatformWaitAnyEvent(done.data(), Slots);
        ASSERT_GE(s, 0);
        if (started < Jobs) {
            ASSERT_TRUE(PlatformStartThread(job, &slots[s], WorkerStack)) << "job " << started;
            ++started;
        }
    }
    int total = 0;
    for (Slot& s : slots) {
        total += s.jobs;
        PlatformCloseEvent(s.done);
    }
    EXPECT_EQ(total, Jobs);
}

TEST(PlatformThreads, FailedStartsRunNothing) {
    static std::atomic<int> runs{0};
    runs = 0;
    Probe probe;
    auto entry = [](void* arg) {
        ++runs;
        PlatformSignalEvent(static_cast<Probe*>(arg)->done);
    };
    EXPECT_FALSE(PlatformStartThread(nullptr, &probe, WorkerStack));
    PlatformInjectFailures(PlatformFailThreadStart, 2);
    EXPECT_FALSE(PlatformStartThread(entry, &probe, WorkerStack));
    EXPECT_FALSE(PlatformStartThread(entry, &probe, WorkerStack));
    ASSERT_TRUE(PlatformStartThread(entry, &probe, WorkerStack));
    ASSERT_TRUE(PlatformWaitEvent(probe.done));
    EXPECT_EQ(runs.load(), 1);
    PlatformInjectFailures(PlatformFailThreadStart, 1);
    PlatformInjectFailures(PlatformFailThreadStart, 0);
    ASSERT_TRUE(PlatformStartThread(entry, &probe, WorkerStack)) << "0 turns injection off";
    ASSERT_TRUE(PlatformWaitEvent(probe.done));
}

}  // namespace
