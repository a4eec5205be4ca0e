// The two-second tone buffer: reference samples, period copies, the tail.
#include "signal/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kestrum::signal {
namespace {

// The vector starts zeroed, so a sample that BuildTone skipped would look like silence here;
// NoSampleLeftUnwritten covers that with a marker value. The size must come from
// ToneBufferSamples, as BuildTone gets only a pointer and cannot check the length.
std::vector<std::int16_t> Tone(std::int32_t sampleRate, std::int32_t channels) {
    std::vector<std::int16_t> buffer(ToneBufferSamples(sampleRate, channels));
    BuildTone(buffer.data(), sampleRate, channels);
    return buffer;
}

// frame counts sample frames, one sample for each channel, so it has to be multiplied by the
// channel count to index the buffer.
struct SampleCase {
    std::int32_t sampleRate;
    std::int32_t frame;
    std::int16_t value;
};

// Reference values of int(32767 * sin(2 pi i / P)), in every channel.
TEST(BuildTone, ReferenceSamplesInEveryChannel) {
    // The conversion cuts towards zero on both sides: 32767 * sin(3 degrees) is 1714.9, giving
    // 1714, and its mirror in frame 119 gives -1714, where rounding down would give -1715.
    const SampleCase cases[] = {
        {48000, 0, 0},       // P = 120
        {48000, 1, 1714},
        {48000, 30, 32767},  // quarter period
        {48000, 90, -32767}, // three quarters
        {48000, 119, -1714},
        {48000, 120, 0},     // second period starts at phase 0
        {32000, 1, 2570},    // P = 80
        {32000, 20, 32767},
        {32000, 60, -32767},
        {44100, 1, 1870},    // P = 110
        {44100, 109, -1870},
    };
    for (const std::int32_t channels : {2, 8}) {
        for (const SampleCase& row : cases) {
            const std::vector<std::int16_t> buffer = Tone(row.sampleRate, channels);
            for (std::int32_t channel = 0; channel < channels; ++channel) {
                // Channels are interleaved: frame 30, channel 1 of 2 is at index 61.
                EXPECT_EQ(buffer[static_cast<std::size_t>(row.frame * channels + channel)], row.value)
                    << row.sampleRate << " Hz, " << channels << " channels, frame " << row.frame
                    << ", channel " << channel;
            }
        }
    }
}

// The size counts single samples over all channels: 2 s * 48000 * 2 = 192000. The period is rate /
// 400 in whole frames, so 44100 / 400 = 110.25 becomes 110 and the tone there is slightly above
// 400 Hz.
TEST(BuildTone, BufferSizeIsTwoSeconds) {
    EXPECT_EQ(ToneBufferSamples(48000, 2), 192000u);
    EXPECT_EQ(ToneBufferSamples(44100, 8), 705600u);
    EXPECT_EQ(TonePeriodFrames(48000), 120);
    EXPECT_EQ(TonePeriodFrames(44100), 110);
}

// Every sample frame j of the whole buffer holds sample frame j mod P: the
// 800 copied periods, and for rates that are not multiples of 400 also the
// tail after them (200 frames at 44100 Hz), which continues the tone.
TEST(BuildTone, WholeBufferRepeatsTheFirstPeriod) {
    // 401 and 799 both have a period of one frame, so 800 periods cover just 800 frames. At 799 Hz
    // the buffer has 1598, which leaves a tail of 798 frames, many periods long; filling the tail
    // with a single period would fail there.
    for (const std::int32_t sampleRate : {48000, 44100, 32000, 401, 799}) {
        for (const std::int32_t channels : {1, 2, 8}) {
            const std::vector<std::int16_t> buffer = Tone(sampleRate, channels);
            const auto period = static_cast<std::size_t>(TonePeriodFrames(sampleRate));
            const auto width = static_cast<std::size_t>(channels);
            const std::size_t frames = buffer.size() / width;
            ASSERT_EQ(frames, 2u * static_cast<std::size_t>(sampleRate));
            for (std::size_t j = 0; j < frames; ++j) {
                const std::size_t source = (j % period) * width;
                // Compares all channels of a sample frame at once, so a tail that started on the
                // wrong channel would fail too.
                ASSERT_EQ(std::memcmp(&buffer[j * width], &buffer[source], width * sizeof(std::int16_t)), 0)
                    << sampleRate << " Hz, " << channels << " channels, frame " << j;
            }
        }
    }
}

// No sample is left as the buffer held it; the tone never reaches -32768.
TEST(BuildTone, NoSampleLeftUnwritten) {
    // The amplitude is 32767, so the lowest tone sample is -32767 and this marker cannot be
    // mistaken for one.
    constexpr std::int16_t kMarker = std::numeric_limits<std::int16_t>::min();
    // 44100 Hz has a tail after the copied periods and 48000 Hz has none, so both ways for the
    // buffer to end are covered.
    for (const std::int32_t sampleRate : {44100, 48000}) {
        std::vector<std::int16_t> buffer(ToneBufferSamples(sampleRate, 2), kMarker);
        BuildTone(buffer.data(), sampleRate, 2);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            ASSERT_NE(buffer[i], kMarker) << sampleRate << " Hz, sample " << i;
        }
    }
}

struct FormatCase {
    const char* name;
    std::int32_t sampleRate;
    std::int32_t channels;
    double frameRate;
    bool usable;
};

TEST(ToneFormatUsable, Table) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The buffer takes 4 * rate * channels bytes, two seconds of 16-bit samples, and that must fit
    // in an int32. 48000 Hz with 30000 channels needs 2.88e9 samples. In the last row the byte
    // count would be 1.6e19, too large even for a signed 64-bit product, so the limit has to be
    // checked without simply multiplying everything out.
    const FormatCase cases[] = {
        {"48 kHz stereo 25 fps", 48000, 2, 25.0, true},
        {"44.1 kHz 8 ch 29.97", 44100, 8, 30000.0 / 1001.0, true},
        {"lowest rate", 400, 1, 25.0, true},
        {"399 Hz: no period", 399, 2, 25.0, false},
        {"zero rate", 0, 2, 25.0, false},
        {"negative rate", -48000, 2, 25.0, false},
        {"no channels", 48000, 0, 25.0, false},
        {"negative channels", 48000, -2, 25.0, false},
        {"NaN fps", 48000, 2, kNaN, false},
        {"infinite fps", 48000, 2, kInfinity, false},
        {"zero fps", 48000, 2, 0.0, false},
        {"negative fps", 48000, 2, -25.0, false},
        {"bytes just fit", 536870911, 1, 25.0, true},   // 4 * rate = 2^31 - 4
        {"bytes beyond int32", 536870912, 1, 25.0, false},
        {"samples beyond int32", 48000, 30000, 25.0, false},
        {"product beyond int32", 2000000000, 2000000000, 25.0, false},
    };
    for (const FormatCase& row : cases) {
        EXPECT_EQ(ToneFormatUsable(row.sampleRate, row.channels, row.frameRate), row.usable) << row.name;
        // ToneBufferSamples is not given the frame rate and so cannot refuse a bad one. The two
        // functions are compared only where the frame rate is good, and there a size of 0 must
        // mean exactly an unusable format.
        if (std::isfinite(row.frameRate) && row.frameRate > 0.0) {
            EXPECT_EQ(ToneBufferSamples(row.sampleRate, row.channels) > 0, row.usable) << row.name;
        }
    }
}

// The three calls are refused for different reasons: no whole period at 399 Hz, no channels, and a
// byte count of 2^31. The buffer is far too small for the last format, so BuildTone has to refuse
// before its first write.
TEST(BuildTone, UnusableFormatWritesNothing) {
    std::vector<std::int16_t> buffer(64, 0x1234);
    BuildTone(buffer.data(), 399, 2);
    BuildTone(buffer.data(), 48000, 0);
    BuildTone(buffer.data(), 536870912, 1);
    for (const std::int16_t sample : buffer) {
        ASSERT_EQ(sample, 0x1234);
    }
}

}  // namespace
}  // namespace kestrum::signal
