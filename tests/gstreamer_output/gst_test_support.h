// Opening the GStreamer output the way the program does (by class id through
// its registration directory) and feeding it a moving wipe and a 400 Hz tone
// from a thread of its own, keyed on the absolute position so that a
// receiver can tell which frame it got.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gstreamer/support/child_process.h"
#include "outputs/gstreamer/gst_device.h"
#include "platform/com/com_ptr.h"
#include "playout/output_library.h"
#include "support/opened_library.h"

namespace kestrum::gst_output::test {

using test_gst::TempDir;  // a scratch folder, removed with everything in it

using OpenedGst = kestrum::test::OpenedLibrary<OpenedOutput>;

// Makes `configuration` the library's configuration and opens entry 0.
inline OpenedGst OpenWith(const std::string& configuration) {
    return kestrum::test::OpenEntryZero(SetConfigurationText, LatestOutput, configuration);
}

// The 8-bit picture (format 2, Cb/Cr then Y) with the wipe at `position`:
// black before it, white from it.
inline std::vector<std::uint8_t> WipeUyvy(std::int32_t width, std::int32_t lines, std::int32_t position) {
    return kestrum::test::WipePicture(width, lines, position, kVideoFormat8Bit422);
}
// The same picture in format 9 (Y then Cb/Cr, 16-bit little-endian words).
inline std::vector<std::uint8_t> Wipe16(std::int32_t width, std::int32_t lines, std::int32_t position) {
    return kestrum::test::WipePicture(width, lines, position, kVideoFormat16Bit);
}

// The wipe position a picture of an absolute output position carries.
inline std::int32_t WipeOf(std::uint64_t position, std::int32_t width) {
    return static_cast<std::int32_t>(position % static_cast<std::uint64_t>(width));
}

// 400 Hz, 16-bit, every channel alike, for sample frames [first, first + count).
std::vector<std::uint8_t> ToneSlice(std::int32_t sampleRate, std::int32_t channels, std::uint64_t first,
                                    std::uint64_t count);

// The words DID .. checksum of a SCTE 104 keep-alive packet with message
// number `number` (ST 291: parity in bits 8 and 9, checksum), built by hand.
std::vector<std::uint16_t> KeepAliveWords(std::uint8_t number);
// A VBI line carrying the packet (flag 000 3FF 3FF first): format 2 as 10-bit
// words in bits 15..6 of little-endian containers, format 0 as bytes with
// 0x00 in the checksum place. One word a container or byte (SD layout).
std::vector<std::uint8_t> KeepAliveLine(std::uint8_t number, std::int32_t vbiFormat);

// Keeps frames committed `ahead` positions past the output's position until
// stopped. `skip` names positions it leaves out.
class Feeder {
public:
    Feeder(IVideoOutput* output, std::uint32_t ahead, std::function<bool(std::uint64_t)> skip = {});
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    std::uint64_t Committed() const { return committed_.load(); }
    std::uint64_t FirstCommitted() const { return first_.load(); }
    void Stop();

private:
    void Run();
    void Send(std::uint64_t position);

    IVideoOutput* output_;
    std::uint32_t ahead_;
    std::function<bool(std::uint64_t)> skip_;
    VideoFormat video_{};
    AudioFormat audio_{};
    std::int32_t pixelFormat_ = kVideoFormat8Bit422;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> committed_{0};
    std::atomic<std::uint64_t> first_{0};
    std::thread thread_;
};

}  // namespace kestrum::gst_output::test
