// Processor count on Linux: the processors this process may run on (containers and
// affinity masks included), else the processors online.
#include <sched.h>
#include <unistd.h>

#include <climits>

#include "platform/PlatformCommon.h"

int PlatformProcessorCount() {
    if (int count = PlatformProcessorCountOverride()) return count;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) return 1;
    return online > INT_MAX ? INT_MAX : static_cast<int>(online);
}
