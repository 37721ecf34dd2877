// Processor count, calendar time and moveable global memory.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <ctime>

#include "platform/Platform.h"

namespace {

// A positive override replaces the affinity count, even past the machine's count. Zero or a
// negative override falls back to it.
TEST(PlatformSystem, ProcessorCountFollowsTheOverride) {
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int machine = CPU_COUNT(&set);
    EXPECT_EQ(PlatformProcessorCount(), machine);
    const struct {
        int override;
        int expected;
    } cases[] = {{1, 1}, {3, 3}, {256, 256}, {0, machine}, {-4, machine}};
    for (const auto& c : cases) {
        PlatformSetProcessorCountOverride(c.override);
        EXPECT_EQ(PlatformProcessorCount(), c.expected) << "override " << c.override;
    }
    // Clearing the override here keeps later tests on the real count.
    PlatformSetProcessorCountOverride(0);
}

int64_t FixedClock() { return 1234567890; }

TEST(PlatformSystem, CalendarTimeIsTheCLibraryClockUnlessOverridden) {
    int64_t before = std::time(nullptr);
    int64_t now = PlatformCalendarTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, int64_t(std::time(nullptr)));
    PlatformSetClockOverride(FixedClock);
    EXPECT_EQ(PlatformCalendarTime(), 1234567890);
    // Passing nullptr restores the C library clock.
    PlatformSetClockOverride(nullptr);
    EXPECT_GE(PlatformCalendarTime(), before);
}

TEST(PlatformSystem, GlobalMemoryIsZeroFilledAndInjectableToFail) {
    // The sizes include zero, which must still return a non-null block.
    for (size_t size : {size_t{0}, size_t{1}, size_t{130 * 130 * 64}}) {
        auto* block = static_cast<unsigned char*>(PlatformGlobalAllocLocked(size));
        ASSERT_NE(block, nullptr) << size;
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << i;
        // Each block is filled with 0xab before it is freed, so a reused block that was not
        // cleared would fail the zero check.
        std::memset(block, 0xab, size);
        PlatformGlobalFreeLocked(block);
    }
    PlatformGlobalFreeLocked(nullptr);
    // With a count of 1, only the next allocation fails and the one after succeeds.
    PlatformInjectFailures(PlatformFailGlobalAlloc, 1);
    EXPECT_EQ(PlatformGlobalAllocLocked(16), nullptr);
    void* block = PlatformGlobalAllocLocked(16);
    EXPECT_NE(block, nullptr);
    PlatformGlobalFreeLocked(block);
}

}  // namespace
