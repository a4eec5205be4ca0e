// The whole output stream of two small playouts against golden files in
// tests/ref: every call the program makes on the output, from opening it to
// giving it back, with the CRC-32 of every picture, audio slice and VBI line.
// A change anywhere in what the program sends shows up as a differing line.
//
// Each playout runs about 1100 frames on the stepped virtual output, so the
// 1000th-picture keep-alive packet is in it, with one jump of the output's
// clock (frames dropped) and one EndFrame that is not taken (the frame sent
// again) on the way. The keep-alive time comes from a fixed clock.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "recording_output.h"
#include "reference_file.h"
#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

struct Scenario {
    const char* fileName;     // in tests/ref
    const char* description;  // the file's first line
    const char* preset;       // frame rate, scan and field order
    bool offers16Bit;         // false: the output takes 8-bit pictures only
    std::int32_t vbiTenBit;   // 0: the output takes 8-bit VBI lines only
    std::int32_t channels;
    std::uint64_t packets;    // keep-alive packets the run plays
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.fileName; }

const Scenario kScenarios[] = {
    // 800.8 sample frames a frame at 48 kHz; packets on frames 0 and 1000.
    {"progressive_64x8_8bit_vbi10.txt",
     "64x8 progressive at 59.94 frames a second, 48 kHz stereo, 8-bit pictures (the output takes no 16-bit), "
     "10-bit VBI",
     "720p59.94", false, 1, 2, 2},
    // 1601.6 sample frames a frame; field 1 first; packets on frames 0, 500 and 1000.
    {"interlaced_64x8_16bit_vbi8.txt",
     "64x8 interlaced at 29.97 frames a second, field 1 first, 48 kHz 4 channels, 16-bit pictures, "
     "8-bit VBI (the output takes no 10-bit)",
     "525i59.94", true, 0, 4, 3},
};

constexpr std::uint64_t kStartPosition = 5000;
constexpr std::int64_t kLastFrame = 1100;     // the run ends once the frame counter reaches it
constexpr int kJumpTick = 400;                // the output's clock jumps instead of stepping once
constexpr std::uint64_t kJumpFrames = 8;      // more than either playout's delay: frames are dropped
constexpr std::int64_t kNotTakenFrame = 1000; // EndFrame answers 1 once for this frame, which carries a packet

// The keep-alive time: 2024-03-01 12:00:00.25 UTC, then 1.001001 s later at
// every reading, so both the seconds and the microseconds of the packets move.
constexpr std::uint64_t kFirstReadingTicks = kUnixEpochTicks + 1709294400ull * 10'000'000ull + 2'500'000ull;
constexpr std::uint64_t kReadingStepTicks = 10'010'010;
std::uint64_t clockReadings = 0;  // only the test's own thread reads the clock

std::uint64_t FixedUtcTicks() { return kFirstReadingTicks + kReadingStepTicks * clockReadings++; }

class StreamReferenceTest : public PlayoutTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void TearDown() override {
        PlayoutTest::TearDown();
        SetUtcClockForTesting(nullptr);
    }

    // Pumps until a step sends nothing.
    void PumpUntilIdle() {
        for (int sent = 0; dialog_->PumpFrame() == 0; ++sent) {
            ASSERT_LT(sent, 100) << "the pump kept sending without an idle step";
        }
    }

    vo::OutputEntry EntryOf(const Scenario& scenario) {
        vo::OutputEntry entry = PresetEntry(scenario.preset);
        entry.video.width = 64;
        entry.video.height = 8;
        entry.vbiWidth = 64;
        entry.offers16Bit = scenario.offers16Bit;
        entry.vbiTenBit = scenario.vbiTenBit;
        entry.audio.channels = scenario.channels;
        return entry;
    }
};

TEST_P(StreamReferenceTest, EveryOutputCallMatchesTheReference) {
    const Scenario& scenario = GetParam();
    clockReadings = 0;
    SetUtcClockForTesting(&FixedUtcTicks);

    UseSteppedClockFrom(kStartPosition);
    OpenDialog({EntryOf(scenario)});
    ASSERT_TRUE(created_);
    auto lines = std::make_shared<CallLines>();
    lines->Add(std::string("# ") + scenario.description + ".");
    lines->Add("# One line per call on the output: arguments, result, CRC-32 (as zlib's crc32) of the data. Made by "
               "kestrum_reference_tests (tests/reference); regenerate on purpose with scripts/update-reference.sh.");
    State().m_outputList = RecordingOutputList(State().m_outputList, lines);

    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    output_ = vo::LatestOutput();
    ASSERT_TRUE(output_);
    ASSERT_TRUE(State().m_frameEvent) << "the program opened the event the output named";

    bool notTakenSet = false;
    PumpUntilIdle();
    for (int tick = 1; State().m_frameCounter < kLastFrame && !HasFatalFailure(); ++tick) {
        ASSERT_LT(tick, 2 * kLastFrame) << "the frame counter stopped following the output";
        if (tick == kJumpTick)
            output_.Jump(kJumpFrames);
        else
            output_.Step();
        if (!notTakenSet && State().m_frameCounter == kNotTakenFrame) {
            vo::Faults faults;
            faults.endFrameNotTaken = 1;
            vo::SetFaults(faults);
            notTakenSet = true;
        }
        PumpUntilIdle();
    }
    const vo::Statistics stats = output_.Stats();
    dialog_->StopPlayout();

    // The run went the way the reference assumes, and the output found the
    // signal sound: a reference is only worth keeping when both hold.
    EXPECT_TRUE(notTakenSet);
    EXPECT_EQ(stats.notTaken, 1u);
    EXPECT_GT(State().m_dropCount, 0);
    EXPECT_EQ(stats.packets, scenario.packets);
    EXPECT_TRUE(stats.SignalClean());
    EXPECT_GE(clockReadings, scenario.packets + 1) << "the re-sent frame's packet reads the clock again";
    ASSERT_FALSE(lines->Lines().empty());
    EXPECT_EQ(lines->Lines().back(), "Release last reference") << "the program gave the output back";

    ExpectMatchesReference(scenario.fileName, lines->Lines());
}

INSTANTIATE_TEST_SUITE_P(Playouts, StreamReferenceTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             std::string name = param.param.fileName;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

}  // namespace
}  // namespace kestrum::testing
