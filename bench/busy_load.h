// CPU-bound processes that compete with a playout for the machine, as other
// work on a shared machine does.
#pragma once

#include <sys/types.h>

#include <vector>

namespace kestrum::bench {

// Starts `processes` children that spin at normal priority until the holder
// ends them (by process id, and reaps them). A child whose parent dies ends
// with it, so a benchmark that is killed leaves no load behind. Start it
// before any thread: a child of a threaded process may only spin.
class BusyLoad {
public:
    explicit BusyLoad(int processes);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    // Children actually running (fewer than asked when fork failed).
    int Running() const { return static_cast<int>(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};

}  // namespace kestrum::bench
