#include "outputs/gstreamer/engine/state_change.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrum::gst_output {
namespace {

// Shared by the caller and the changing thread; whichever finishes last
// frees it.
struct Change {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
};

}  // namespace

StateChange ChangeStateWithin(GstElement* pipeline, GstState state, std::chrono::milliseconds deadline) {
    auto change = std::make_shared<Change>();
    gst_object_ref(pipeline);
    std::thread changer([change, pipeline, state] {
        const GstStateChangeReturn result = gst_element_set_state(pipeline, state);
        bool abandoned = false;
        {
            std::lock_guard lock(change->mutex);
            change->result = result;
            change->finished = true;
            abandoned = change->abandoned;
        }
        change->done.notify_all();
        // Nobody waits any more: the pipeline is this thread's to end.
        if (abandoned) gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
    std::unique_lock lock(change->mutex);
    if (!change->done.wait_for(lock, deadline, [&] { return change->finished; })) {
        // A thread stuck in a system call cannot be joined or cancelled; it
        // ends when the call returns, or with the process.
        change->abandoned = true;
        lock.unlock();
        changer.detach();
        return StateChange::kTimedOut;
    }
    const GstStateChangeReturn result = change->result;
    lock.unlock();
    changer.join();
    return result == GST_STATE_CHANGE_FAILURE ? StateChange::kFailed : StateChange::kDone;
}

}  // namespace kestrum::gst_output
