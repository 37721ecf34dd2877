#include "extras/CallThroughs.h"

intptr_t IdentityValue(intptr_t value) { return value; }

intptr_t CallNoArguments(intptr_t (*function)()) { return function ? function() : 0; }

intptr_t CallTwoArguments(intptr_t (*function)(intptr_t, intptr_t), intptr_t a, intptr_t b) {
    return function ? function(a, b) : 0;
}
