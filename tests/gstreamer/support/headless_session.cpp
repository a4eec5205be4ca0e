/*
 * Brings up an X server and a PulseAudio server for a test and waits until each can be used, then
 * records and measures what the sound server plays. Readiness comes in two ways: Xvfb writes its
 * display number to a pipe, while PulseAudio is ready once its socket file exists. In both Start
 * functions the half-built object owns the process, so returning null on an error also stops the
 * server. RecordMonitor yields samples that ZeroCrossingFrequency can turn into a pitch.
 */
#include "gstreamer/support/headless_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kestrum::test_gst {
namespace {

// Closes both ends of a pipe on every path.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // -1 marks an end that is not open, so the destructor skips it.
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        CloseWrite();
        if (fds[0] >= 0) close(fds[0]);
    }
    // May be called more than once: the descriptor is set to -1 after closing, so the destructor
    // doesn't close it again.
    void CloseWrite() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
};

}  // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(std::string& error, std::chrono::milliseconds timeout) {
    // Xvfb picks a free display itself and writes its number to the pipe
    // once clients can connect, so there is no race over display numbers.
    Pipe ready;
    if (ready.fds[0] < 0) {
        error = "no pipe";
        return nullptr;
    }
    ChildOptions options;
    options.passFd = ready.fds[1];
    options.passAs = 3;
    auto self = std::make_unique<VirtualDisplay>();
    self->server_ = ChildProcess::Start(
        {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x720x24", "-nolock"}, options);
    // The test's own copy of the write end must go. While it is open, read() would never report
    // end of file if Xvfb died, and the wait would last until the timeout.
    ready.CloseWrite();
    if (!self->server_) {
        error = "Xvfb did not start (is it installed?)";
        return nullptr;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The number may arrive in pieces, so reading goes on until the newline that ends it.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{ready.fds[0], POLLIN, 0};
        // The time left is worked out afresh on each pass, so several short reads together cannot
        // exceed the timeout.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            error = "Xvfb did not report a display in time";
            return nullptr;
        }
        char chunk[16];
        const ssize_t got = read(ready.fds[0], chunk, sizeof chunk);
        // 0 means the write end was closed with no complete line, so Xvfb has ended.
        if (got <= 0) {
            error = "Xvfb ended before reporting a display";
            return nullptr;
        }
        number.append(chunk, static_cast<size_t>(got));
    }
    // Drops the newline: "99\n" becomes the name ":99".
    number.pop_back();
    self->name_ = ":" + number;
    return self;
}

std::unique_ptr<NullSoundServer> NullSoundServer::Start(std::string& error, std::chrono::milliseconds timeout) {
    auto self = std::make_unique<NullSoundServer>();
    if (!self->runtime_.Valid()) {
        error = "no runtime directory";
        return nullptr;
    }
    const std::string socket = self->runtime_.File("native");
    ChildOptions options;
    options.stderrPath = self->runtime_.File("pulseaudio.log");
    // Home, configuration, runtime and state all point into the private directory, which keeps the
    // server away from the user's settings and from a server already running.
    options.environment = {{"XDG_RUNTIME_DIR", self->runtime_.Path()},
                           {"XDG_CONFIG_HOME", self->runtime_.Path()},
                           {"HOME", self->runtime_.Path()},
                           {"PULSE_RUNTIME_PATH", self->runtime_.Path()},
                           {"PULSE_STATE_PATH", self->runtime_.Path()}};
    self->server_ = ChildProcess::Start(
        {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "--disable-shm", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
         std::string("module-null-sink sink_name=") + kSinkName + " rate=48000", "-L",
         "module-always-sink"},
        options);
    if (!self->server_) {
        error = "pulseaudio did not start (is it installed?)";
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(socket)) {
        // Checking Running() as well ends the wait at once when the server quits, for instance
        // over a bad module argument. Its log goes into the error text.
        if (!self->server_->Running() || std::chrono::steady_clock::now() >= deadline) {
            error = "pulseaudio did not open its socket: " + ReadTextFile(self->runtime_.File("pulseaudio.log"));
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    self->address_ = "unix:" + socket;
    return self;
}

std::vector<int16_t> NullSoundServer::RecordMonitor(double seconds, std::chrono::milliseconds timeout) const {
    const std::string path = runtime_.File("monitor.raw");
    ChildOptions options;
    options.stdoutPath = path;
    options.environment = {{"PULSE_SERVER", address_}};
    auto parec = ChildProcess::Start({"parec", "--device=" + std::string(kSinkName) + ".monitor", "--format=s16le",
                                      "--rate=48000", "--channels=1", "--raw"},
                                     options);
    if (!parec) return {};
    // Two bytes a sample: half a second is 24000 samples, or 48000 bytes.
    const size_t wantBytes = static_cast<size_t>(seconds * 48000) * 2;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::error_code ignored;
    while (std::filesystem::file_size(path, ignored) < wantBytes && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // parec records until it is stopped, so it is ended here before the file is read.
    parec->Stop();
    const std::string bytes = ReadTextFile(path);
    std::vector<int16_t> samples;
    // Cuts off whatever was recorded beyond the wanted length and ignores an odd last byte. When
    // the deadline came first, the result is shorter than asked.
    for (size_t i = 0; i + 1 < bytes.size() && samples.size() * 2 < wantBytes; i += 2) {
        // Without the unsigned casts a byte of 0x80 or more would be sign-extended and spoil the
        // other half. FE FF gives 0xFFFE, which is -2.
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = static_cast<uint8_t>(bytes[i + 1]);
        samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8))));
    }
    return samples;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, double sampleRate) {
    // The median of the periods between rising crossings: a recording with a
    // gap (a sound server that fell behind on a busy machine) has a few odd
    // periods, which the median passes over, where a count over the whole
    // span would be pulled off by them.
    std::vector<size_t> periods;
    // 0 means no crossing seen yet; a real one has an index of at least 1.
    size_t previous = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (previous != 0) periods.push_back(i - previous);
            previous = i;
        }
    }
    if (periods.empty()) return 0.0;
    auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    // Only the middle element has to be in its sorted place. At 48000 samples a second, periods of
    // 48, 48 and 500 have the median 48 and give 1000 Hz.
    std::nth_element(periods.begin(), middle, periods.end());
    return sampleRate / static_cast<double>(*middle);
}

}  // namespace kestrum::test_gst
