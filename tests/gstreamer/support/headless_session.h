// A private X display and sound server for end-to-end tests of the outputs
// that draw a window or play sound, so they run on a machine with neither.
// Each owns its server process and stops it by process id.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gstreamer/support/child_process.h"

namespace kestrum::test_gst {

// Xvfb on the first free display number, no TCP listener.
class VirtualDisplay {
public:
    // Null, with `error` set, when Xvfb is missing or does not come up.
    static std::unique_ptr<VirtualDisplay> Start(std::string& error,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const std::string& Name() const { return name_; }  // for DISPLAY, e.g. ":99"

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

// PulseAudio with a null sink, its own runtime directory and socket; nothing
// of the user's own sound setup is touched.
class NullSoundServer {
public:
    static std::unique_ptr<NullSoundServer> Start(std::string& error,
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // For PULSE_SERVER: "unix:<runtime dir>/native".
    const std::string& ServerAddress() const { return address_; }
    static constexpr const char* kSinkName = "kestrum_null";
    // Records `seconds` of mono 48 kHz from the null sink's monitor with
    // parec; empty when nothing could be recorded.
    std::vector<int16_t> RecordMonitor(double seconds, std::chrono::milliseconds timeout) const;

private:
    TempDir runtime_;
    std::unique_ptr<ChildProcess> server_;
    std::string address_;
};

// The dominant frequency of a recording: the sample rate over the median
// period between rising zero crossings; 0 when there are fewer than two.
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, double sampleRate);

}  // namespace kestrum::test_gst
