// Auto-reset events and the wait on several events: the only synchronisation between the
// host's thread and the workers, so every signal must be delivered exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace {

// Events created for one test and closed at its end.
struct Events {
    std::vector<PlatformEvent> list;
    explicit Events(int count) {
        for (int i = 0; i < count; ++i) {
            list.push_back(PlatformCreateEvent());
            EXPECT_NE(list.back(), nullptr);
        }
    }
    ~Events() {
        for (PlatformEvent e : list) PlatformCloseEvent(e);
    }
    PlatformEvent operator[](int i) const { return list[i]; }
    int size() const { return static_cast<int>(list.size()); }
};

// The index the next wait over `events` returns, with a signalled sentinel appended so
// that the wait never blocks: events.size() means "none of them was signalled".
int NextSignalled(const Events& events) {
    PlatformEvent sentinel = PlatformCreateEvent();
    EXPECT_TRUE(PlatformSignalEvent(sentinel));
    std::vector<PlatformEvent> all = events.list;
    all.push_back(sentinel);
    int index = PlatformWaitAnyEvent(all.data(), static_cast<int>(all.size()));
    PlatformCloseEvent(sentinel);
    return index;
}

TEST(PlatformEvents, SignalsLatchAndEachWaitConsumesOne) {
    // Operations on events 0..2, then the signals the waits take, lowest index first.
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> ops;  // 's' signal, 'r' reset
        std::vector<int> taken;
    };
    const Case cases[] = {
        {"created unsignalled", {}, {}},
        {"one signal", {{'s', 1}}, {1}},
        {"a second signal before the wait is the same signal", {{'s', 1}, {'s', 1}}, {1}},
        {"reset clears", {{'s', 2}, {'r', 2}}, {}},
        {"reset of another event leaves the signal", {{'s', 2}, {'r', 1}}, {2}},
        {"lowest index first, one at a time", {{'s', 2}, {'s', 0}, {'s', 1}}, {0, 1, 2}},
        {"signal after reset", {{'s', 0}, {'r', 0}, {'s', 0}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events events(3);
        for (auto [op, i] : c.ops) EXPECT_TRUE(op == 's' ? PlatformSignalEvent(events[i]) : PlatformResetEvent(events[i]));
        for (int expected : c.taken) EXPECT_EQ(NextSignalled(events), expected);
        EXPECT_EQ(NextSignalled(events), 3) << "a signal was left over";
    }
}

TEST(PlatformEvents, WaitOnOneEventTakesItsSignal) {
    Events events(1);
    ASSERT_TRUE(PlatformSignalEvent(events[0]));
    EXPECT_TRUE(PlatformWaitEvent(events[0]));
    EXPECT_EQ(NextSignalled(events), 1);
}

TEST(PlatformEvents, BadArgumentsFail) {
    Events events(1);
    PlatformEvent withNull[] = {events[0], nullptr};
    EXPECT_EQ(PlatformWaitAnyEvent(nullptr, 1), -1);
    EXPECT_EQ(PlatformWaitAnyEvent(withNull, 0), -1);
    EXPECT_EQ(PlatformWaitAnyEvent(withNull, 2), -1);
    EXPECT_FALSE(PlatformWaitEvent(nullptr));
    EXPECT_FALSE(PlatformSignalEvent(nullptr));
    EXPECT_FALSE(PlatformResetEvent(nullptr));
    PlatformCloseEvent(nullptr);
}

TEST(PlatformEvents, InjectedFailures) {
    PlatformInjectFailures(PlatformFailEventCreate, 1);
    EXPECT_EQ(PlatformCreateEvent(), nullptr);
    Events events(1);
    PlatformInjectFailures(PlatformFailEventSignal, 1);
    EXPECT_FALSE(PlatformSignalEvent(events[0]));
    EXPECT_EQ(NextSignalled(events), 1) << "a failed signal must leave the event unsignalled";
    EXPECT_TRUE(PlatformSignalEvent(events[0]));
    EXPECT_EQ(NextSignalled(events), 0);
}

TEST(PlatformEvents, BlockedWaitWakesOnTheSignalledEvent) {
    Events events(8);
    Events reply(1);
    std::atomic<int> woken{-1};
    for (int k : {5, 0, 7, 3}) {
        std::thread waiter([&] {
            woken = PlatformWaitAnyEvent(events.list.data(), events.size());
            PlatformSignalEvent(reply[0]);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let it block first (either order is correct)
        ASSERT_TRUE(PlatformSignalEvent(events[k]));
        ASSERT_TRUE(PlatformWaitEvent(reply[0]));
        waiter.join();
        EXPECT_EQ(woken.load(), k);
    }
    EXPECT_EQ(NextSignalled(events), 8);
}

// Many signallers at once on one event: the signals merge into one.
TEST(PlatformEvents, ConcurrentSignalsOfOneEventMerge) {
    Events events(1);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> signallers;
        for (int t = 0; t < 8; ++t) signallers.emplace_back([&] { PlatformSignalEvent(events[0]); });
        for (std::thread& t : signallers) t.join();
        EXPECT_EQ(NextSignalled(events), 0);
        EXPECT_EQ(NextSignalled(events), 1);
    }
}

// One signal wakes one waiter: each of several threads blocked on the same event is
// released by exactly one signal.
TEST(PlatformEvents, OneSignalReleasesOneWaiter) {
    constexpr int Waiters = 6;
    Events gate(1);
    Events acks(Waiters);
    std::vector<std::thread> waiters;
    for (int w = 0; w < Waiters; ++w)
        waiters.emplace_back([&, w] {
            PlatformWaitEvent(gate[0]);
            PlatformSignalEvent(acks[w]);
        });
    std::vector<int> released(Waiters, 0);
    for (int i = 0; i < Waiters; ++i) {
        ASSERT_TRUE(PlatformSignalEvent(gate[0]));
        int w = PlatformWaitAnyEvent(acks.list.data(), Waiters);
        ASSERT_GE(w, 0);
        ++released[w];
    }
    for (std::thread& t : waiters) t.join();
    for (int w = 0; w < Waiters; ++w) EXPECT_EQ(released[w], 1) << "waiter " << w;
    EXPECT_EQ(NextSignalled(gate), 1);
    EXPECT_EQ(NextSignalled(acks), Waiters);
}

// The job runner's pattern: per slot a start and a done event; the host's thread waits on
// all done events at once and restarts the slot that finished. Each slot has one job in
// flight, so every done the host sees must belong to a slot it started, exactly once.
TEST(PlatformEvents, SlotsPingPongWithoutLostOrDoubleSignals) {
    constexpr int Slots = 12;
    constexpr int Rounds = 1500;
    Events start(Slots);
    Events done(Slots);
    std::vector<int> work(Slots, 0);  // written by the slot's thread, read by the host after done
    std::vector<std::thread> slots;
    for (int s = 0; s < Slots; ++s)
        slots.emplace_back([&, s] {
            for (int r = 0; r < Rounds; ++r) {
                PlatformWaitEvent(start[s]);
                ++work[s];
                PlatformSignalEvent(done[s]);
            }
        });
    std::vector<bool> inFlight(Slots, true);
    std::vector<int> finished(Slots, 0);
    for (int s = 0; s < Slots; ++s) PlatformSignalEvent(start[s]);
    for (int handled = 0; handled < Slots * Rounds; ++handled) {
        int s = PlatformWaitAnyEvent(done.list.data(), Slots);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(inFlight[s]) << "done from slot " << s << " with no job in flight";
        inFlight[s] = false;
        ++finished[s];
        ASSERT_EQ(work[s], finished[s]);
        if (finished[s] < Rounds) {
            inFlight[s] = true;
            PlatformSignalEvent(start[s]);
        }
    }
    for (std::thread& t : slots) t.join();
    for (int s = 0; s < Slots; ++s) EXPECT_EQ(finished[s], Rounds);
    EXPECT_EQ(NextSignalled(done), Slots);
    EXPECT_EQ(NextSignalled(start), Slots);
}

// Several threads waiting on the same set of events at once: every signal is consumed by
// exactly one of them, whichever wakes.
TEST(PlatformEvents, CompetingWaitersConsumeEachSignalOnce) {
    constexpr int EventCount = 6;
    constexpr int Consumers = 4;
    constexpr int Rounds = 400;
    Events events(EventCount + 1);  // the last one stops a consumer
    Events acks(EventCount + 1);
    std::vector<std::atomic<int>> consumed(EventCount);
    std::vector<std::thread> consumers;
    for (int c = 0; c < Consumers; ++c)
        consumers.emplace_back([&] {
            for (;;) {
                int i = PlatformWaitAnyEvent(events.list.data(), events.size());
                if (i < 0) return;
                if (i < EventCount) ++consumed[i];
                PlatformSignalEvent(acks[i]);
                if (i == EventCount) return;
            }
        });
    std::vector<std::thread> producers;
    for (int i = 0; i < EventCount; ++i)
        producers.emplace_back([&, i] {
            for (int r = 0; r < Rounds; ++r) {
                PlatformSignalEvent(events[i]);
                PlatformWaitEvent(acks[i]);
            }
        });
    for (std::thread& t : producers) t.join();
    for (int c = 0; c < Consumers; ++c) {
        PlatformSignalEvent(events[EventCount]);
        PlatformWaitEvent(acks[EventCount]);
    }
    for (std::thread& t : consumers) t.join();
    for (int i = 0; i < EventCount; ++i) EXPECT_EQ(consumed[i].load(), Rounds) << "event " << i;
    EXPECT_EQ(NextSignalled(events), EventCount + 1);
    EXPECT_EQ(NextSignalled(acks), EventCount + 1);
}

// A slot thread's last act is its done signal; the host's thread may close the events as
// soon as it has taken that signal.
TEST(PlatformEvents, ClosingRightAfterTheLastSignalIsSafe) {
    for (int round = 0; round < 300; ++round) {
        PlatformEvent done = PlatformCreateEvent();
        ASSERT_NE(done, nullptr);
        std::thread worker([done] { PlatformSignalEvent(done); });
        ASSERT_TRUE(PlatformWaitEvent(done));
        PlatformCloseEvent(done);
        worker.join();
    }
}

}  // namespace
