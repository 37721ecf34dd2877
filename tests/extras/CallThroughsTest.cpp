// The call-through routines hand on values, results and arguments in their order.
#include <gtest/gtest.h>

#include <cstdint>

#include "extras/CallThroughs.h"

namespace {

intptr_t Seven() { return 7; }
intptr_t Difference(intptr_t a, intptr_t b) { return a - b; }

TEST(CallThroughs, HandOnValuesResultsAndArguments) {
    for (intptr_t v : {intptr_t{0}, intptr_t{-1}, intptr_t{42}, INTPTR_MAX, INTPTR_MIN}) EXPECT_EQ(IdentityValue(v), v);
    EXPECT_EQ(CallNoArguments(&Seven), 7);
    EXPECT_EQ(CallTwoArguments(&Difference, 10, 3), 7);
    EXPECT_EQ(CallTwoArguments(&Difference, 3, 10), -7);
}

TEST(CallThroughs, ANullFunctionIsNotCalled) {
    EXPECT_EQ(CallNoArguments(nullptr), 0);
    EXPECT_EQ(CallTwoArguments(nullptr, 1, 2), 0);
}

}  // namespace
