// A joinable thread whose start is confirmed: Start returns only once the new
// thread runs, so the caller may rely on it from then on. The standard
// library's threads serve every platform.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/kernel/thread.h"

namespace {
std::atomic<bool> failStarts{false};

// Lives on the starting thread's stack until the new thread has said it runs.
struct StartSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
};
}  // namespace

struct WorkerThread::State {
    std::thread thread;
};

// A holder without state (out of memory) refuses every Start.
WorkerThread::WorkerThread() : state_(new (std::nothrow) State) {}

WorkerThread::~WorkerThread() { Join(); }

int WorkerThread::Start(Entry entry, void* argument) {
    if (!state_) return ENOMEM;
    if (!entry) return EINVAL;
    if (state_->thread.joinable()) return EBUSY;
    if (failStarts.load()) return EAGAIN;

    StartSignal signal;
    try {
        state_->thread = std::thread([entry, argument, &signal] {
            {
                // Notified under the lock: once unlocked, `signal` may be gone.
                std::lock_guard lock(signal.mutex);
                signal.running = true;
                signal.changed.notify_one();
            }
            entry(argument);
        });
    } catch (const std::system_error& error) {
        return error.code().value() != 0 ? error.code().value() : EAGAIN;
    } catch (...) {
        return EAGAIN;
    }
    std::unique_lock lock(signal.mutex);
    signal.changed.wait(lock, [&] { return signal.running; });
    return 0;
}

void WorkerThread::Join() {
    if (!state_ || !state_->thread.joinable()) return;
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        // A thread cannot wait for itself; it lets go of itself instead.
        state_->thread.detach();
        return;
    }
    state_->thread.join();
}

bool WorkerThread::HoldsThread() const { return state_ && state_->thread.joinable(); }

void WorkerThread::FailStartsForTesting(bool fail) { failStarts.store(fail); }

