#include "bench/busy_load.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kestrum::bench {
namespace {

[[noreturn]] void Spin(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above took effect.
    if (getppid() != parent) _exit(0);
    // Ordinary work: whatever the parent was given, the load is not raised.
    sched_param parameters{};
    sched_setscheduler(0, SCHED_OTHER, &parameters);
    setpriority(PRIO_PROCESS, 0, 0);
    volatile unsigned long long count = 0;
    for (;;) count = count + 1;
}

}  // namespace

BusyLoad::BusyLoad(int processes) {
    const pid_t parent = getpid();
    for (int i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0) Spin(parent);
        if (child < 0) break;
        m_children.push_back(child);
    }
}

BusyLoad::~BusyLoad() {
    for (const pid_t child : m_children) kill(child, SIGKILL);
    for (const pid_t child : m_children) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace kestrum::bench
