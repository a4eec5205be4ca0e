#include "bench/output_thread_priority.h"

#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

namespace kestrum::bench {

std::string RaiseOutputThreads(const std::vector<ThreadId>& threads, int priority) {
    sched_param parameters{};
    parameters.sched_priority = priority;
    for (const ThreadId thread : threads) {
        if (sched_setscheduler(static_cast<pid_t>(thread), SCHED_FIFO, &parameters) != 0) {
            return "thread " + std::to_string(thread) + ": " + std::strerror(errno);
        }
    }
    return {};
}

}  // namespace kestrum::bench
