// The Windows side of the platform layer, run under wine64: kernel events, the wait on
// several events (also beyond the 64 handles of one wait), thread starts through the C
// runtime and the processor count.
#include <cstdio>
#include <vector>

#include "platform/Platform.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

// The index the next wait takes, or events.size() when none of them is signalled.
int NextSignalled(std::vector<PlatformEvent> events) {
    PlatformEvent sentinel = PlatformCreateEvent();
    PlatformSignalEvent(sentinel);
    events.push_back(sentinel);
    int index = PlatformWaitAnyEvent(events.data(), static_cast<int>(events.size()));
    PlatformCloseEvent(sentinel);
    return index;
}

std::vector<PlatformEvent> MakeEvents(int count) {
    std::vector<PlatformEvent> events;
    for (int i = 0; i < count; ++i) events.push_back(PlatformCreateEvent());
    return events;
}

void Close(const std::vector<PlatformEvent>& events) {
    for (PlatformEvent e : events) PlatformCloseEvent(e);
}

void EventSemantics() {
    std::vector<PlatformEvent> events = MakeEvents(3);
    Check(NextSignalled(events) == 3, "events start unsignalled");
    PlatformSignalEvent(events[2]);
    PlatformSignalEvent(events[2]);
    PlatformSignalEvent(events[0]);
    Check(NextSignalled(events) == 0, "lowest signalled index first");
    Check(NextSignalled(events) == 2, "then the next one");
    Check(NextSignalled(events) == 3, "two signals before a wait are one");
    PlatformSignalEvent(events[1]);
    PlatformResetEvent(events[1]);
    Check(NextSignalled(events) == 3, "reset clears a signal");
    PlatformSignalEvent(events[1]);
    Check(PlatformWaitEvent(events[1]) && NextSignalled(events) == 3, "a single wait consumes the signal");
    Check(PlatformWaitAnyEvent(events.data(), 0) == -1, "a wait on no events fails");
    Close(events);
}

void ManyEvents() {
    std::vector<PlatformEvent> events = MakeEvents(100);
    PlatformSignalEvent(events[90]);
    Check(NextSignalled(events) == 90, "wait beyond 64 events");
    PlatformSignalEvent(events[70]);
    PlatformSignalEvent(events[3]);
    Check(NextSignalled(events) == 3 && NextSignalled(events) == 70 && NextSignalled(events) == 100,
          "lowest index first beyond 64 events");
    Close(events);
}

// The job runner's pattern: per slot a done event, a fresh thread with a 200,000-byte
// stack for every job, the main thread waiting on all done events at once.
struct Slot {
    PlatformEvent start;
    PlatformEvent done;
    int jobs;
};

void Job(void* arg) {
    auto* slot = static_cast<Slot*>(arg);
    PlatformWaitEvent(slot->start);
    ++slot->jobs;
    PlatformSignalEvent(slot->done);
}

void RunnerPattern() {
    constexpr int Slots = 8;
    constexpr int Jobs = 2000;
    Slot slots[Slots];
    std::vector<PlatformEvent> done;
    for (Slot& s : slots) {
        s = Slot{PlatformCreateEvent(), PlatformCreateEvent(), 0};
        done.push_back(s.done);
    }
    bool inFlight[Slots] = {};
    int started = 0;
    auto start = [&](int s) {
        inFlight[s] = true;
        PlatformSignalEvent(slots[s].start);
        if (!PlatformStartThread(Job, &slots[s], 200000)) Check(false, "thread start");
        ++started;
    };
    for (int s = 0; s < Slots; ++s) start(s);
    bool exact = true;
    for (int finished = 0; finished < Jobs; ++finished) {
        int s = PlatformWaitAnyEvent(done.data(), Slots);
        if (s < 0 || !inFlight[s]) {
            exact = false;
            break;
        }
        inFlight[s] = false;
        if (started < Jobs) start(s);
    }
    int total = 0;
    for (Slot& s : slots) total += s.jobs;
    Check(exact && total == Jobs, "every job's done signal arrives exactly once");
    for (Slot& s : slots) {
        PlatformCloseEvent(s.start);
        PlatformCloseEvent(s.done);
    }
}

void ProcessorCount() {
    Check(PlatformProcessorCount() >= 1, "processor count");
    PlatformSetProcessorCountOverride(3);
    Check(PlatformProcessorCount() == 3, "processor count override");
    PlatformSetProcessorCountOverride(0);
}

}  // namespace

int main() {
    EventSemantics();
    ManyEvents();
    RunnerPattern();
    ProcessorCount();
    std::printf("PlatformSmoke: %s\n", failures ? "failed" : "all checks passed");
    return failures ? 1 : 0;
}
