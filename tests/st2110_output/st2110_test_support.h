// Opening the ST 2110 output the way the program does (by class id through
// its registration directory), feeding it a wipe, a tone and keep-alive
// packets keyed on the absolute position, and a raw UDP receiver that keeps
// every datagram with its arrival time and the socket's own drop count.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outputs/st2110/st2110_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"
#include "support/opened_library.h"

namespace kestrum::st2110::test {

using OpenedSt2110 = kestrum::test::OpenedLibrary<OpenedOutput>;

// Makes `configuration` the library's configuration and opens entry 0.
inline OpenedSt2110 OpenWith(const std::string& configuration) {
    return kestrum::test::OpenEntryZero(SetConfigurationText, LatestOutput, configuration);
}

// A UDP port on 127.0.0.1 nobody uses right now.
std::uint16_t FreeUdpPort();

using kestrum::test::WipePicture;
// 400 Hz at 48 kHz, 16-bit, every channel alike, for the absolute sample index.
std::int16_t ToneSample(std::uint64_t sample);
// The words DID .. checksum of the keep-alive numbered `number` (DID 0x41,
// SDID 0x07, one user word), with parity and checksum.
std::vector<std::uint16_t> KeepAliveWords(std::uint8_t number);

// Commits frames up to `ahead` positions past the output's position until
// stopped (at most five minutes), each filled by `fill`, which makes the
// frame's calls from BeginFrame to EndFrame. A fill that comes late goes on
// from the next frame that can still be sent.
class FeedThread {
public:
    FeedThread(IVideoOutput* video, std::uint32_t ahead, std::function<void(std::uint64_t)> fill);
    ~FeedThread();
    FeedThread(const FeedThread&) = delete;
    FeedThread& operator=(const FeedThread&) = delete;
    void Stop();

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Feeds the wipe at position mod width (whole frame or both fields), the
// tone on the media clock, and the keep-alive numbered position mod 256 on
// VBI line 0 of field 0 when the output offers VBI.
class Feeder {
public:
    Feeder(const OpenedSt2110& output, std::uint32_t ahead);
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;
    std::uint64_t Committed() const { return committed_.load(); }
    void Stop() { feeding_->Stop(); }

private:
    void Fill(std::uint64_t position);

    IVideoOutput* video_;
    IVbiOutput* vbi_;
    VideoFormat format_{};
    AudioFormat audio_{};
    std::int32_t pixelFormat_ = kVideoFormat8Bit422;
    std::atomic<std::uint64_t> committed_{0};
    std::optional<FeedThread> feeding_;  // last: it stops before the rest goes
};

struct Datagram {
    std::vector<std::uint8_t> bytes;
    std::int64_t arrivalNs = 0;  // on the local clock's PTP timescale (TAI), as the sender stamps on it
    std::int64_t systemNs = 0;   // on the system clock (UTC)
};

// Binds address:port (loopback) with a large receive buffer and keeps what arrives
// until `count` datagrams came or `timeoutMs` passed.
class UdpCapture {
public:
    explicit UdpCapture(std::uint16_t port, const char* address = "127.0.0.1");
    ~UdpCapture();
    UdpCapture(const UdpCapture&) = delete;
    UdpCapture& operator=(const UdpCapture&) = delete;
    bool Valid() const { return fd_ >= 0; }
    std::vector<Datagram> Receive(std::size_t count, int timeoutMs);
    // Datagrams the socket dropped for want of room (its own loss, not the sender's).
    std::uint32_t Drops() const { return drops_; }

private:
    int fd_ = -1;
    std::uint32_t drops_ = 0;
    std::int32_t tableTaiOffsetS_;  // TAI - UTC from the leap-second table, for a kernel without its own
};

// RTP header fields of a datagram.
inline std::uint16_t RtpSequence(const Datagram& d) {
    return static_cast<std::uint16_t>(d.bytes[2] << 8 | d.bytes[3]);
}
inline std::uint32_t RtpTimestamp(const Datagram& d) {
    return static_cast<std::uint32_t>(d.bytes[4]) << 24 | static_cast<std::uint32_t>(d.bytes[5]) << 16 |
           static_cast<std::uint32_t>(d.bytes[6]) << 8 | d.bytes[7];
}
inline bool RtpMarker(const Datagram& d) { return (d.bytes[1] & 0x80) != 0; }

// Runs a shell command in a thread of its own and gives its exit status.
class ShellJob {
public:
    explicit ShellJob(std::string command);
    ~ShellJob();
    int Wait();

private:
    std::thread thread_;
    int status_ = -1;
};

// Runs `body` with stderr going to a file in `folder` and gives what it wrote.
std::string StderrOf(const std::string& folder, const std::function<void()>& body);

}  // namespace kestrum::st2110::test
