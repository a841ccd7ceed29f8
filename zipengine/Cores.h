#pragma once
// How many threads an action can use: the CPUs this process may run on (its
// affinity, as taskset or a container sets it), not every CPU of the machine.
#include <sched.h>
#include <thread>

namespace zipengine {

inline int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? int(all) : 1;
}

} // namespace zipengine
