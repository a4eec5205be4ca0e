#include "bench/thread_cpu.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

namespace kestrum::bench {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

bool ParseWhole(const std::string& text, std::int64_t& value) {
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && stop == text.data() + text.size();
}

std::string TaskPath(ThreadId thread, const char* file) {
    return "/proc/self/task/" + std::to_string(thread) + "/" + file;
}

// First field of schedstat: time spent on a CPU, in nanoseconds.
std::int64_t ScheduledNs(ThreadId thread) {
    std::ifstream in(TaskPath(thread, "schedstat"));
    std::int64_t runNs = -1;
    if (!(in >> runNs)) {
        return -1;
    }
    return runNs;
}

// Fields 14 and 15 of stat (utime, stime), counted after the closing
// parenthesis of the command name, which may itself hold spaces.
std::int64_t TickedNs(ThreadId thread) {
    std::ifstream in(TaskPath(thread, "stat"));
    std::string line;
    if (!std::getline(in, line)) {
        return -1;
    }
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    std::int64_t userTicks = -1;
    std::int64_t systemTicks = -1;
    // The first field after ")" is field 3 (the state).
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14 && !ParseWhole(field, userTicks)) {
            return -1;
        }
        if (index == 15 && !ParseWhole(field, systemTicks)) {
            return -1;
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (userTicks < 0 || systemTicks < 0 || ticksPerSecond <= 0) {
        return -1;
    }
    return (userTicks + systemTicks) * (kNsPerSecond / ticksPerSecond);
}

}  // namespace

std::vector<ThreadId> ProcessThreads() {
    std::vector<ThreadId> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        ThreadId id = 0;
        if (ParseWhole(name, id)) {
            threads.push_back(id);
        }
    }
    std::sort(threads.begin(), threads.end());
    return threads;
}

std::vector<ThreadId> NewThreads(const std::vector<ThreadId>& before, const std::vector<ThreadId>& now) {
    std::vector<ThreadId> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

std::int64_t ThreadCpuNs(ThreadId thread) {
    const std::int64_t scheduled = ScheduledNs(thread);
    return scheduled >= 0 ? scheduled : TickedNs(thread);
}

std::int64_t MachineBusyNs() {
    // "cpu  user nice system idle iowait irq softirq steal ..."
    std::ifstream in("/proc/stat");
    std::string label;
    if (!(in >> label) || label != "cpu") {
        return -1;
    }
    std::int64_t busyTicks = 0;
    for (int field = 0; field < 8; ++field) {
        std::int64_t ticks = 0;
        if (!(in >> ticks)) {
            return -1;
        }
        const bool idle = field == 3 || field == 4;
        if (!idle) {
            busyTicks += ticks;
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    return ticksPerSecond > 0 ? busyTicks * (kNsPerSecond / ticksPerSecond) : -1;
}

std::int64_t ProcessCpuNs() {
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

}  // namespace kestrum::bench
