// Call-through routines the 32-bit module keeps beside its image decoder: each hands on its
// value or calls the function it is given (0 for a null function).
#pragma once

#include <cstdint>

intptr_t IdentityValue(intptr_t value);
intptr_t CallNoArguments(intptr_t (*function)());
intptr_t CallTwoArguments(intptr_t (*function)(intptr_t, intptr_t), intptr_t a, intptr_t b);
