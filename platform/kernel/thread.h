// A joinable thread that reports when it runs, and the priority a playout's
// worker asks for.
#pragma once

#include <memory>
#include <string>

// Owns at most one running thread. The destructor joins, so a holder can be
// torn down in any state.
class WorkerThread {
public:
    using Entry = void (*)(void* argument);

    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `entry(argument)` on a new thread and returns once the thread runs.
    // 0 on success; non-zero when the thread could not be started or a thread
    // is held already (nothing is left running then).
    int Start(Entry entry, void* argument);

    // Waits for the thread to end; the holder is empty afterwards. Without a
    // thread it returns at once.
    void Join();

    bool HoldsThread() const;

    // Makes every following Start fail, as when the system has no threads to
    // give; for tests of the failure path.
    static void FailStartsForTesting(bool fail);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---- Playout priority ----------------------------------------------------------
// A playout's worker has a deadline every frame while its work is small, so
// it asks to be served before ordinary work. Only the calling thread changes,
// and only for its own lifetime.

enum class ThreadPriorityClass {
    kNormal,    // as before: not asked for, or nothing stronger was allowed
    kRaised,    // a larger share of the ordinary scheduler
    kRealTime,  // a real-time class, served before all ordinary work
};

struct ThreadPriorityGrant {
    ThreadPriorityClass priorityClass = ThreadPriorityClass::kNormal;
    int level = 0;            // kRealTime: its priority; otherwise the nice value it runs at
    std::string description;  // what the thread got, in words, for one log line
};

// Default real-time priority of a playout's worker: above ordinary work and
// the desktop, below the system's own real-time threads.
inline constexpr int kDefaultPlayoutRealtimePriority = 10;

// Raises the calling thread for a playout: a real-time class at
// `realtimePriority` (kept within what the system offers); where that is not
// permitted, the strongest ordinary priority allowed. `realtimePriority` 0 or
// less leaves the thread as it is. Never fails: the grant says what it got.
ThreadPriorityGrant RaiseCallingThreadForPlayout(int realtimePriority);

// What the raise is made to meet as if the system refused it; for tests of
// the refused paths on a machine that would grant it.
enum class PriorityRefusal {
    kNone,
    kRealTime,    // the real-time class is refused; a stronger ordinary priority may still be granted
    kEverything,  // no raise of any kind is allowed
};
void RefusePlayoutPriorityForTesting(PriorityRefusal refusal);

// Asks the system to time waits to the millisecond for as long as it lives.
// A playout's worker holds one: where the default timer tick is coarse
// (15.6 ms on Windows), its 10 ms fallback wait would otherwise last 16 ms.
// Where waits are precise anyway it does nothing.
class FineTimerResolution {
public:
    FineTimerResolution();
    ~FineTimerResolution();
    FineTimerResolution(const FineTimerResolution&) = delete;
    FineTimerResolution& operator=(const FineTimerResolution&) = delete;

    // True when a finer resolution was asked for and granted.
    bool Raised() const { return raised_; }

private:
    bool raised_ = false;
};
