#include "engine/Threads.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace eng {

void lowerThreadPriority() {
#if defined(__linux__)
    // On Linux the nice value belongs to the thread (its id), not to the whole process.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 10);
#endif
}

}  // namespace eng
