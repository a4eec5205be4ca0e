// In-process control of the GStreamer output library, for tests and
// benchmarks. The library is loaded by class id through its registration
// directory (as the program does) or linked directly; both give the same
// loaded copy. Every function is thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/gstreamer/gst_export.h"

namespace kestrum::gst_output {

// The three frame counts below count positions as they came due; once the
// pipeline has failed nothing is pushed, and framesReachedSink says what
// played.
struct Statistics {
    std::uint64_t framesPlayed = 0;       // pushed from a committed frame
    std::uint64_t framesMissing = 0;      // pushed as black and silence after the first played frame
    std::uint64_t framesBeforeFirst = 0;  // pushed as black and silence before it (the start-up gap)
    std::uint64_t framesCommitted = 0;    // EndFrame calls that returned 0
    std::uint64_t refusals = 0;           // BeginFrame calls refused (the startup probe aside)
    std::uint64_t probes = 0;             // BeginFrame(0) refused as behind
    std::uint64_t rejectedPuts = 0;       // put calls that returned an error
    std::uint64_t lateCommits = 0;        // EndFrame 1: the frame's push time passed while it was filled
    std::uint64_t abandonedFrames = 0;    // BeginFrame accepted, then no EndFrame before the next BeginFrame
    std::uint64_t strayEndFrames = 0;     // EndFrame with no frame open
    std::uint64_t lateTicks = 0;          // clock ticks that came after their time
    std::uint64_t busErrors = 0;          // errors the pipeline reported after it started
    std::uint64_t busWarnings = 0;
    std::uint64_t framesReachedSink = 0;  // pictures the sink's branch took (left the video queue)
    bool pipelineFailed = false;          // an error stopped a branch; nothing was pushed after it
    bool finished = false;                // Close saw end-of-stream reach every sink: files are finished
};

class OutputCore;

// A handle to an opened output; it stays valid after the program releases
// the output and keeps what the output counted.
class KESTRUM_GST_API OpenedOutput {
public:
    OpenedOutput();
    explicit OpenedOutput(std::shared_ptr<OutputCore> core);
    ~OpenedOutput();
    OpenedOutput(const OpenedOutput&);
    OpenedOutput& operator=(const OpenedOutput&);

    explicit operator bool() const { return core_ != nullptr; }

    std::uint64_t Position() const;
    bool Released() const;
    Statistics Stats() const;
    std::string Name() const;  // as reports name the output

private:
    std::shared_ptr<OutputCore> core_;
};

// The output most recently opened in this process; empty when none.
KESTRUM_GST_API OpenedOutput LatestOutput();

// Replaces the configuration text for list objects created from now on; empty
// goes back to the environment (KESTRUM_GST_CONFIG, KESTRUM_GST_OUTPUTS).
KESTRUM_GST_API void SetConfigurationText(std::optional<std::string> text);

}  // namespace kestrum::gst_output
