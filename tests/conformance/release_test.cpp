// Releasing an output in any state it can be in, and two opens of one entry.
// A release that hangs ends the run through the watchdog.
#include <functional>

#include "conformance_test.h"
#include "support/watchdog.h"

namespace kestrum::conformance {
namespace {

constexpr int kReleaseLimitSeconds = 20;

// Brings a freshly opened output into a state before it is released.
struct ReleaseState {
    const char* what;
    std::function<void(OpenedOutput&, const std::vector<std::uint8_t>&)> reach;
};

std::uint64_t Ahead(const OpenedOutput& output) { return output.Position() + kComfortablyAhead; }

const std::vector<ReleaseState>& ReleaseStates() {
    static const std::vector<ReleaseState> states = {
        {"just opened", [](OpenedOutput&, const std::vector<std::uint8_t>&) {}},
        {"frames committed ahead",
         [](OpenedOutput& o, const std::vector<std::uint8_t>& picture) {
             const std::uint64_t first = Ahead(o);
             for (std::uint64_t p = first; p < first + 4; ++p) SendFrame(o, p, picture);
         }},
        {"between BeginFrame and EndFrame",
         [](OpenedOutput& o, const std::vector<std::uint8_t>& picture) {
             if (o.video->BeginFrame(Ahead(o), 0) == S_OK) PutPictures(o, picture);
         }},
        {"after refused calls",
         [](OpenedOutput& o, const std::vector<std::uint8_t>& picture) {
             o.video->EndFrame();
             o.video->BeginFrame(0, 0);
             PutPictures(o, picture);
             if (o.video->BeginFrame(Ahead(o), 0) == S_OK)
                 o.video->PutVideoField(nullptr, o.PictureBytes(), o.PitchBytes(), o.pixelFormat, 0);
         }},
        {"the VBI interface held after the video one",
         [](OpenedOutput& o, const std::vector<std::uint8_t>& picture) {
             SendFrame(o, Ahead(o), picture);
             o.video = {};  // the VBI interface keeps the output
         }},
    };
    return states;
}

TEST_P(OutputConformance, ReleaseEndsTheOutputInAnyState) {
    for (const ReleaseState& state : ReleaseStates()) {
        SCOPED_TRACE(state.what);
        OpenedOutput output = Open();
        ASSERT_EQ(output.openResult, S_OK);
        ASSERT_TRUE(output.video);
        state.reach(output, picture_);
        {
            const Watchdog watchdog(std::string("releasing an output ") + state.what, kReleaseLimitSeconds);
            output.video = {};
            output.vbi = {};
        }
        // The entry opens again afterwards.
        OpenedOutput again = Open();
        EXPECT_EQ(again.openResult, S_OK);
        const Watchdog watchdog("releasing the output opened again", kReleaseLimitSeconds);
        again = {};
    }
}

TEST_P(OutputConformance, TwoOpensOfOneEntryAreIndependent) {
    OpenedOutput first = Open();
    ASSERT_EQ(first.openResult, S_OK);
    ASSERT_TRUE(first.video);
    OpenedOutput second = OpenFirst(list_.Get());
    if (second.openResult != S_OK) {
        // A library may keep an entry to one user; then it says so cleanly.
        EXPECT_TRUE(FAILED(second.openResult));
        EXPECT_FALSE(second.video);
    } else {
        ASSERT_TRUE(second.video);
        EXPECT_NE(second.video.Get(), first.video.Get());
        const std::uint64_t ahead = BeginAhead(second);
        ASSERT_NE(ahead, 0u);
        EXPECT_EQ(PutPictures(second, picture_), S_OK);
        EXPECT_EQ(second.video->EndFrame(), S_OK);
        {
            const Watchdog watchdog("releasing the second output", kReleaseLimitSeconds);
            second = {};
        }
    }
    // The first goes on taking frames whatever became of the second.
    EXPECT_NE(BeginAhead(first), 0u);
    EXPECT_EQ(PutPictures(first, picture_), S_OK);
    EXPECT_EQ(first.video->EndFrame(), S_OK);
    const Watchdog watchdog("releasing the first output", kReleaseLimitSeconds);
    first = {};
}

}  // namespace
}  // namespace kestrum::conformance
