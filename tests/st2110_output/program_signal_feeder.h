// Feeds an opened ST 2110 output the signals the program itself sends, built
// by the program's own builders (signal/): the wipe one pixel on per frame or
// field, the 400 Hz full-scale tone on the media clock, and the SCTE 104
// keep-alive on every 1000th picture. The far-end analyser follows exactly
// these, so a capture of them can be judged as a real chain's would be.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "st2110_test_support.h"

namespace kestrum::st2110::test {

class ProgramSignalFeeder {
public:
    // Commits frames up to `ahead` positions past the output's position.
    ProgramSignalFeeder(const OpenedSt2110& output, std::uint32_t ahead);
    ProgramSignalFeeder(const ProgramSignalFeeder&) = delete;
    ProgramSignalFeeder& operator=(const ProgramSignalFeeder&) = delete;
    void Stop() { feeding_->Stop(); }

private:
    void Fill(std::uint64_t position);

    IVideoOutput* video_;
    IVbiOutput* vbi_;
    VideoFormat format_{};
    AudioFormat audio_{};
    std::int32_t pixelFormat_ = kVideoFormat8Bit422;
    std::vector<std::int16_t> tone_;
    std::vector<std::uint8_t> picture_;
    std::vector<std::uint8_t> vbiLine_;
    std::optional<FeedThread> feeding_;  // last: it stops before the rest goes
};

}  // namespace kestrum::st2110::test
