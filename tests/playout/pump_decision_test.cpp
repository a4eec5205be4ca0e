// The pump's decision against the output position P with delay D.
#include "playout/rules.h"

#include <gtest/gtest.h>


namespace kestrum::playout {
namespace {

constexpr std::uint64_t P = 1000;
constexpr std::int32_t D = 5;

// With D at 5 the bands are P + 6 and beyond too early, P + 3 to P + 5 ahead, P + 1 and P + 2
// close, and P or earlier late. For a late frame the skip is P + 2 - nextFrame, so P - 5 gives 7.
TEST(PumpDecision, PlacesTheNextFrameAgainstThePosition) {
    struct Case {
        const char* label;
        std::uint64_t nextFrame;
        // Exactly P + D still counts as ahead; the delay itself is included.
        FrameTiming timing;
        std::uint64_t skipped;
    } const cases[] = {
        {"P + D is sent", P + D, FrameTiming::Ahead, 0},
        {"P + D + 1 is too early", P + D + 1, FrameTiming::TooEarly, 0},
        {"P + 3 is sent quietly", P + 3, FrameTiming::Ahead, 0},
        {"P + 2 is close", P + 2, FrameTiming::Close, 0},
        {"P + 1 is close", P + 1, FrameTiming::Close, 0},
        {"P is late by 2", P, FrameTiming::Late, 2},
        {"P - 5 is late by 7", P - 5, FrameTiming::Late, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PumpDecision decision = DecideFrame(c.nextFrame, P, D);
        EXPECT_EQ(decision.timing, c.timing);
        EXPECT_EQ(decision.skippedFrames, c.skipped);
        if (c.timing == FrameTiming::Late) {
            EXPECT_EQ(c.nextFrame + decision.skippedFrames, P + 2);
        }
    }
}

TEST(PumpDecision, JumpsOfBillionsOfFramesLandTwoAhead) {
    // A clock that leaps far ahead must not wrap the skip into a step back.
    const std::uint64_t position = 10'000'000'000ull;
    // The skip is 9999999997 frames, which does not fit in 32 bits, so it has to be counted in 64.
    const PumpDecision decision = DecideFrame(5, position, D);
    EXPECT_EQ(decision.timing, FrameTiming::Late);
    EXPECT_EQ(5 + decision.skippedFrames, position + 2);
}

TEST(OperatorText, StatusAndDelayLabel) {
    EXPECT_EQ(StatusText(3, 4), u"Drop 3 frames, Warning about 4 frames");
    EXPECT_EQ(StatusText(0, 2147483647), u"Drop 0 frames, Warning about 2147483647 frames");
    EXPECT_EQ(DelayLabelText(5), u"(5 frames)");
    EXPECT_EQ(std::u16string(kStatusStartText), u"No drops");
}

// The single space is put in even when both names are empty.
TEST(OperatorText, OutputLineJoinsTheTwoNames) {
    OutputInfo info{};
    EXPECT_EQ(OutputLineText(info), u" ") << "both names empty";

    const std::u16string primary = u"Card 1";
    const std::u16string secondary = u"Output A";
    // Copy writes no terminating zero; the zeros from the initialisation end the name.
    primary.copy(info.primaryName, primary.size());
    secondary.copy(info.secondaryName, secondary.size());
    EXPECT_EQ(OutputLineText(info), u"Card 1 Output A");

    // Names that fill their room without a terminating zero end at the room's end.
    for (auto& unit : info.primaryName) unit = u'P';
    for (auto& unit : info.secondaryName) unit = u'S';
    const std::u16string line = OutputLineText(info);
    // With every unit filled there is no zero to find, so reading must stop at the array's size
    // and not run on into the next field.
    EXPECT_EQ(line, std::u16string(kOutputInfoPrimaryUnits, u'P') + u" " + std::u16string(kOutputInfoSecondaryUnits, u'S'));
}

}  // namespace
}  // namespace kestrum::playout
