// The audio checks: sample frames per frame, and a tone that continues from
// one played frame to the next.
#include <cmath>

#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

std::uint64_t SliceStart(std::int64_t n, double perFrame) {
    return static_cast<std::uint64_t>(static_cast<double>(n) * perFrame + 0.5);
}

class AudioChecksTest : public VirtualOutputTest {
protected:
    static OutputEntry WithAudio(std::int32_t sampleRate, double frameRate, std::int32_t channels) {
        OutputEntry entry = SmallProgressive();
        entry.video.frameRate = entry.audio.frameRate = frameRate;
        entry.audio.sampleRate = sampleRate;
        entry.audio.channels = channels;
        return entry;
    }
};

TEST_F(AudioChecksTest, ACorrectToneIsFollowedAcrossFramesAndSeconds) {
    struct Row {
        const char* what;
        std::int32_t sampleRate;
        double frameRate;
        std::int32_t channels;
        std::uint32_t minCount, maxCount;
        bool phaseSteps;
    };
    const Row rows[] = {
        {"48 kHz at 25", 48000, 25.0, 2, 1920, 1920, false},
        {"48 kHz at 59.94", 48000, 60000.0 / 1001.0, 8, 800, 801, false},
        {"48 kHz at 29.97", 48000, 30000.0 / 1001.0, 16, 1601, 1602, false},
        {"32 kHz at 50", 32000, 50.0, 1, 640, 640, false},
        {"44.1 kHz at 25", 44100, 25.0, 2, 1764, 1764, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const OutputEntry entry = WithAudio(row.sampleRate, row.frameRate, row.channels);
        OpenedForTest opened = Open(entry);
        ASSERT_TRUE(opened.video);
        TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
        playout.sendPacket = false;
        const std::uint64_t base = opened.control.Position() + 1;
        for (std::int64_t n = 0; n < 70; ++n) {
            ASSERT_EQ(playout.SendFrame(base + static_cast<std::uint64_t>(n), n), S_OK);
            opened.control.Step();
        }
        const Statistics stats = opened.control.Stats();
        EXPECT_EQ(stats.framesPlayed, 70u);
        EXPECT_EQ(stats.toneBreaks, 0u);
        EXPECT_EQ(stats.audioCountFaults, 0u);
        EXPECT_EQ(stats.minSampleFrames, row.minCount);
        EXPECT_EQ(stats.maxSampleFrames, row.maxCount);
        EXPECT_EQ(stats.audioSampleFrames, SliceStart(70, row.sampleRate / row.frameRate));
        EXPECT_EQ(stats.tonePhaseSteps > 0, row.phaseSteps);
        EXPECT_TRUE(stats.SignalClean());
    }
}

TEST_F(AudioChecksTest, FramesTheOutputMissedAreAllowedForInTheTone) {
    const OutputEntry entry = WithAudio(48000, 60000.0 / 1001.0, 2);
    OpenedForTest opened = Open(entry);
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    playout.sendPacket = false;
    const std::uint64_t base = opened.control.Position() + 1;
    for (std::int64_t n : {0, 1, 2, 5, 6, 10, 11}) ASSERT_EQ(playout.SendFrame(base + static_cast<std::uint64_t>(n), n), S_OK);
    opened.control.Step(12);
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.framesPlayed, 7u);
    EXPECT_EQ(stats.toneBreaks, 0u);
}

TEST_F(AudioChecksTest, BrokenAudioIsFlagged) {
    const std::int32_t rate = 48000;
    const std::int32_t channels = 2;
    const std::uint64_t perFrame = 1920;  // at 25 frames a second
    auto slice = [&](std::uint64_t first, std::uint64_t count) { return ToneSlice(rate, channels, first, count); };

    auto missingSampleInside = slice(perFrame, perFrame + 1);
    missingSampleInside.erase(missingSampleInside.begin() + 4 * 700, missingSampleInside.begin() + 4 * 701);
    auto oneChannelOff = slice(perFrame, perFrame);
    oneChannelOff[4 * 50 + 2] ^= 0x40;  // channel 1 of sample frame 50
    const std::vector<std::uint8_t> silence(4 * perFrame, 0);

    struct Row {
        const char* what;
        std::vector<std::uint8_t> second;  // frame 1's slice; frame 0 is correct
        bool sendAudio;
        std::uint64_t toneBreaks, countFaults, withoutAudio;
    };
    const Row rows[] = {
        //                                                                     breaks counts without
        {"correct", slice(perFrame, perFrame), true,                            0, 0, 0},
        {"first sample frame missing", slice(perFrame + 1, perFrame - 1), true, 1, 1, 0},
        {"a sample frame missing inside", missingSampleInside, true,            1, 0, 0},
        {"one channel differs", oneChannelOff, true,                            1, 0, 0},
        {"slice half a period late", slice(perFrame + 60, perFrame), true,      1, 0, 0},
        {"silence", silence, true,                                              1, 0, 0},
        {"one sample frame too many", slice(perFrame, perFrame + 1), true,      0, 1, 0},
        {"no audio", {}, false,                                                 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const OutputEntry entry = WithAudio(rate, 25.0, channels);
        OpenedForTest opened = Open(entry);
        ASSERT_TRUE(opened.video);
        const std::uint64_t base = opened.control.Position() + 1;
        const auto first = slice(0, perFrame);
        for (int n = 0; n < 2; ++n) {
            ASSERT_EQ(opened.video->BeginFrame(base + n, 0), S_OK);
            const auto& audio = n == 0 ? first : row.second;
            if (n == 0 || row.sendAudio) {
                EXPECT_EQ(opened.video->PutAudio(audio.data(), static_cast<std::int32_t>(audio.size()), 0, 3), S_OK);
            }
            ASSERT_EQ(opened.video->EndFrame(), S_OK);
        }
        opened.control.Step(2);
        const Statistics stats = opened.control.Stats();
        EXPECT_EQ(stats.toneBreaks, row.toneBreaks);
        EXPECT_EQ(stats.audioCountFaults, row.countFaults);
        EXPECT_EQ(stats.framesWithoutAudio, row.withoutAudio);
    }
}

TEST_F(AudioChecksTest, RatesWithoutATonePeriodAreCountedButNotJudged) {
    const OutputEntry entry = WithAudio(300, 25.0, 2);
    OpenedForTest opened = Open(entry);
    const std::vector<std::uint8_t> noise = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 sample frames
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(opened.video->BeginFrame(opened.control.Position() + 1, 0), S_OK);
        EXPECT_EQ(opened.video->PutAudio(noise.data(), 12, 0, 3), S_OK);
        ASSERT_EQ(opened.video->EndFrame(), S_OK);
        opened.control.Step();
    }
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.audioSampleFrames, 9u);
    EXPECT_EQ(stats.toneBreaks, 0u);
    EXPECT_EQ(stats.audioCountFaults, 3u);  // 12 sample frames a frame were due
}

}  // namespace
}  // namespace kestrum::virtual_output::test
