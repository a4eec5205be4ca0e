// The cases that run on the output's own clock: the frame event, and the
// frame the program catches up with after a late one. They assert what holds
// on a busy machine: wake-ups may be merged, never doubled; a fill may come
// late, but the output takes the catch-up frame and plays on.
#include <cstdio>

#include "conformance_test.h"

namespace kestrum::conformance {
namespace {

class OutputConformanceRealClock : public OutputConformance {};

TEST_P(OutputConformanceRealClock, TheFrameEventComesOnceAFrameAndNeverTwiceForOne) {
    const OpenedOutput output = Open();
    ASSERT_EQ(output.openResult, S_OK);
    const UniqueHandle event = OpenFrameEvent(list_.Get());
    ASSERT_TRUE(event) << "the output names no frame event";

    constexpr int kWakes = 25;
    ASSERT_EQ(WaitForSingleObject(event.Get(), 5000), WAIT_OBJECT_0);
    const std::uint64_t start = output.Position();
    for (int wake = 0; wake < kWakes; ++wake)
        ASSERT_EQ(WaitForSingleObject(event.Get(), 5000), WAIT_OBJECT_0) << "the event stopped after " << wake;
    const std::uint64_t end = output.Position();
    // Every wake-up was one signal at least, and each signal a frame of its
    // own: never more wake-ups than frames (one may have been in flight).
    EXPECT_GE(end - start + 1, static_cast<std::uint64_t>(kWakes)) << "signalled more than once a frame";
    // And the position moves with the clock, not in jumps a signal hides.
    EXPECT_LE(end - start, static_cast<std::uint64_t>(kWakes) * 50);
}

// Library x format.
using CatchUpCase = std::tuple<OutputLibrary, std::string>;

class CatchUpRealClock : public ::testing::TestWithParam<CatchUpCase> {};

TEST_P(CatchUpRealClock, AfterALateCommitPositionPlusTwoIsTakenAndPlayoutGoesOn) {
    const auto& [library, format] = GetParam();
    const LibrarySelection selection(library, format);
    const ComPtr<IOutputList> list = selection.CreateList();
    ASSERT_TRUE(list);
    const OpenedOutput output = OpenFirst(list.Get());
    ASSERT_EQ(output.openResult, S_OK);
    ASSERT_TRUE(output.video);
    const UniqueHandle event = OpenFrameEvent(list.Get());
    const std::vector<std::uint8_t> picture(static_cast<std::size_t>(output.PictureBytes()), 0x80);
    constexpr int kWaitMs = 5000;

    // A frame filled while its position passes is not taken (EndFrame 1):
    // the nearest position the output opens.
    std::uint64_t late = 0;
    for (std::uint64_t ahead = 1; ahead <= kComfortablyAhead && late == 0; ++ahead) {
        const std::uint64_t target = output.Position() + ahead;
        if (output.video->BeginFrame(target, 0) == S_OK) late = target;
    }
    ASSERT_NE(late, 0u);
    EXPECT_EQ(PutPictures(output, picture), S_OK);
    ASSERT_TRUE(WaitForPosition(output, event.Get(), late, kWaitMs));
    EXPECT_EQ(output.video->EndFrame(), S_FALSE) << "a frame whose time passed was taken";

    // The program then gives up to position + 2. A busy (or instrumented)
    // machine may let the position pass that too before the frame is in, so
    // it tries again, as the program would. A frame refused while its
    // position is still ahead is the output's fault; one refused after the
    // position passed it was late, which only says the machine is slow.
    std::uint64_t caughtUp = 0;
    int refusedBegins = 0;
    int refusedAhead = 0;
    int lateTries = 0;
    for (int attempt = 0; attempt < 10 && caughtUp == 0; ++attempt) {
        const std::uint64_t target = output.Position() + 2;
        const HRESULT begin = output.video->BeginFrame(target, 0);
        if (begin != S_OK) {
            ++refusedBegins;
            WaitForPosition(output, event.Get(), target - 1, kWaitMs);
            continue;
        }
        PutPictures(output, picture);
        if (output.video->EndFrame() == S_OK)
            caughtUp = target;
        else if (output.Position() < target)
            ++refusedAhead;
        else
            ++lateTries;
    }
    EXPECT_EQ(refusedAhead, 0) << "frames refused while their position was still ahead";
    // A machine that fills no frame within two periods (UHD under the
    // sanitizers on two busy cores) only says so and plays on: the catch-up
    // itself is checked at every size on a stepped clock, where the machine's
    // speed does not count (tests/playout/catch_up_test.cpp).
    const bool onlyLate = caughtUp == 0 && refusedBegins == 0 && refusedAhead == 0;
    if (onlyLate) {
        std::printf("note: this machine filled no %s frame within two frame periods (%d tries)\n", format.c_str(),
                    lateTries);
    } else {
        ASSERT_NE(caughtUp, 0u) << "position + 2 was never taken after a late frame (" << refusedBegins
                                << " BeginFrame refusals)";
    }

    // Playout goes on: frames after the catch-up, sent the way the program
    // sends them (two ahead, skipping on when overtaken), are taken unless
    // they were late, and the position passes them.
    std::uint64_t next = (onlyLate ? output.Position() : caughtUp) + 1;
    int taken = 0;
    int refusedAfter = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const std::uint64_t position = output.Position();
        if (next <= position) next = position + 2;
        if (SendFrame(output, next, picture) == S_OK)
            ++taken;
        else if (output.Position() < next)
            ++refusedAfter;
        ++next;
        WaitForPosition(output, event.Get(), next - 2, kWaitMs);
    }
    EXPECT_EQ(refusedAfter, 0) << "frames after the catch-up refused while still ahead (" << taken << " taken)";
    EXPECT_TRUE(WaitForPosition(output, event.Get(), next, kWaitMs)) << "the position stopped";
}

std::string CaseName(const ::testing::TestParamInfo<CatchUpCase>& info) {
    std::string name = std::get<0>(info.param).name + "_" + std::get<1>(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Libraries, OutputConformanceRealClock, ::testing::ValuesIn(OutputLibraries()), LibraryName);
INSTANTIATE_TEST_SUITE_P(Libraries, CatchUpRealClock,
                         ::testing::Combine(::testing::ValuesIn(OutputLibraries()),
                                            ::testing::ValuesIn(CatchUpFormats())),
                         CaseName);

}  // namespace kestrum::conformance
