// The pair sorts: the values follow their keys; sub-ranges leave their surroundings alone and
// every scan stays inside the range (a heap array of exactly the range's size, so the
// sanitizer sees any read past it); and the recursion stays shallow enough for a small stack
// on the inputs that drive a naive quicksort to one frame per element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "extras/PairSorts.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

#if defined(_WIN32)
template <typename Call>
DWORD WINAPI ThreadEntry(LPVOID p) {
    Call::Run(p);
    return 0;
}
#endif

// Runs fn on a thread of its own with a stack of the given size and waits for it.
template <typename Fn>
void RunOnStack(size_t stackBytes, Fn fn) {
    struct Call {
        Fn* fn;
        static void Run(void* p) { (*static_cast<Call*>(p)->fn)(); }
    } call{&fn};
#if defined(_WIN32)
    HANDLE thread = CreateThread(nullptr, stackBytes, &ThreadEntry<Call>, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      Call::Run(p);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
#endif
}

// Each value is ten times its key, so a value that lost its key shows.
template <typename T>
void ExpectSortedPairs(const T* keys, const T* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(values[i], keys[i] * 10) << i;
        if (i > 0) {
            ASSERT_LE(keys[i - 1], keys[i]) << i;
        }
    }
}

TEST(PairSorts, ValuesFollowTheirKeys) {
    std::vector<std::vector<float>> inputs = {
        {3, 1, 2}, {1}, {2, 1}, {1, 2}, {5, 5, 1, 5, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, -1, 4, 0, -7, 2, 2, 11, 3},
    };
    for (const auto& input : inputs) {
        std::vector<float> keys = input, values;
        for (float k : keys) values.push_back(k * 10);
        SortFloatPairs(keys.data(), values.data(), 0, static_cast<int32_t>(keys.size()) - 1);
        ExpectSortedPairs(keys.data(), values.data(), static_cast<int32_t>(keys.size()));
        std::vector<int32_t> ikeys(input.begin(), input.end()), ivalues;
        for (int32_t k : ikeys) ivalues.push_back(k * 10);
        SortIntPairs(ikeys.data(), ivalues.data(), 0, static_cast<int32_t>(ikeys.size()) - 1);
        ExpectSortedPairs(ikeys.data(), ivalues.data(), static_cast<int32_t>(ikeys.size()));
    }
    float keys[] = {3, 1, 2}, values[] = {30, 10, 20};
    SortFloatPairs(keys, values, 0, 2);
    EXPECT_EQ(std::vector<float>(keys, keys + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{10, 20, 30}));
}

TEST(PairSorts, ASubRangeLeavesItsSurroundings) {
    std::vector<int32_t> keys = {100, -100, 9, 3, 7, 1, 100, -100}, values = keys;
    SortIntPairs(keys.data(), values.data(), 2, 5);
    EXPECT_EQ(keys, (std::vector<int32_t>{100, -100, 1, 3, 7, 9, 100, -100}));
    EXPECT_EQ(values, keys);
    // An empty or reversed range, and null arrays, do nothing.
    SortIntPairs(keys.data(), values.data(), 5, 2);
    SortIntPairs(nullptr, values.data(), 0, 7);
    SortFloatPairs(nullptr, nullptr, 0, 7);
    EXPECT_EQ(keys, (std::vector<int32_t>{100, -100, 1, 3, 7, 9, 100, -100}));
}

struct LargeCase {
    const char* name;
    int32_t n;
    float (*key)(int32_t i, int32_t n);
};

// Each case in heap arrays of exactly n floats, sorted on a thread with a 128 KiB stack: a
// quicksort that recursed into the larger part would need one frame per element on the
// all-equal input.
class LargeSorts : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeSorts, SortInsideTheRangeOnASmallStack) {
    const LargeCase c = GetParam();
    std::unique_ptr<float[]> keys(new float[c.n]), values(new float[c.n]);
    for (int32_t i = 0; i < c.n; ++i) {
        keys[i] = c.key(i, c.n);
        values[i] = keys[i] * 10;
    }
    RunOnStack(128 * 1024, [&] { SortFloatPairs(keys.get(), values.get(), 0, c.n - 1); });
    ExpectSortedPairs(keys.get(), values.get(), c.n);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LargeSorts,
    ::testing::Values(LargeCase{"sorted", 100000, [](int32_t i, int32_t) { return static_cast<float>(i); }},
                      LargeCase{"reversed", 100000, [](int32_t i, int32_t n) { return static_cast<float>(n - i); }},
                      LargeCase{"allEqual", 6000, [](int32_t, int32_t) { return 7.0f; }},
                      LargeCase{"fewDistinct", 6000, [](int32_t i, int32_t) { return static_cast<float>(i % 3); }},
                      LargeCase{"scrambled", 100000,
                                [](int32_t i, int32_t) { return static_cast<float>((i * 7919) % 100003); }}),
    [](const ::testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

}  // namespace
