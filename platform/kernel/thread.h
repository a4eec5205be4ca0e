// A joinable thread that reports when it runs.
#pragma once

#include <memory>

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
