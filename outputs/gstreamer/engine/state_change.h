// Changes a pipeline's state with a deadline. Elements change state in the
// calling thread and some may wait without end there (a sink opening a file
// that blocks, a network sink connecting); the caller, the program's dialog
// among them, must never wait with them.
#pragma once

#include <gst/gst.h>

#include <chrono>

namespace kestrum::gst_output {

enum class StateChange {
    kDone,      // gst_element_set_state returned something other than failure
    kFailed,    // it returned GST_STATE_CHANGE_FAILURE
    kTimedOut,  // it had not returned by the deadline
};

// Runs gst_element_set_state(pipeline, state) on a thread of its own and
// waits for it until `deadline`. After kTimedOut the change goes on in that
// thread, which holds a reference to the pipeline and, once the change
// returns, takes the pipeline to NULL and lets it go; the caller must leave
// the pipeline's state alone from then on.
StateChange ChangeStateWithin(GstElement* pipeline, GstState state, std::chrono::milliseconds deadline);

}  // namespace kestrum::gst_output
