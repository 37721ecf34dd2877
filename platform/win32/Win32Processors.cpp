// Processor count from the system information (the processors of the process's group).
#include <windows.h>

#include "platform/PlatformCommon.h"

int PlatformProcessorCount() {
    if (int count = PlatformProcessorCountOverride()) return count;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
