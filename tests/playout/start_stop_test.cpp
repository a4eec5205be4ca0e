// Starting and stopping a playout on the stepped virtual output.
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "playout/start_result.h"
#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

using StartTest = PlayoutTest;
using kestrum::playout::StartResult;

// An output library of one 1080i50 output that writes down every call the
// program makes, with the values its arguments hold on entry: a real library
// may depend on what they are preset to, which the virtual output does not
// record. The list, its events and the opened output are one object.
class CallListingOutput final : public IOutputList, public IOutputEvents, public IVideoOutput, public IVbiOutput {
public:
    // Each entry is a call's name, where useful with the arguments found on entry, so one
    // comparison checks both order and presets. QueryInterface, AddRef and Release write nothing
    // here.
    std::vector<std::string> calls;

    // Answers for four interfaces and IUnknown. Each cast picks the base that belongs to the
    // interface asked for, which a plain pointer to the whole object would not do. IUnknown goes
    // through the list base each time, so the object keeps a single identity, as COM requires.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOutputList) {
            *object = static_cast<IOutputList*>(this);
        } else if (iid == IID_IOutputEvents) {
            *object = static_cast<IOutputEvents*>(this);
        } else if (iid == IID_IVideoOutput) {
            *object = static_cast<IVideoOutput*>(this);
        } else if (iid == IID_IVbiOutput) {
            *object = static_cast<IVbiOutput*>(this);
        } else {
            return E_NOINTERFACE;
        }
        // The caller gets a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        // Kept in a local because the member is gone once the object has deleted itself.
        const std::uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Reserved3() override { return Record("Reserved3"); }
    HRESULT Reserved4() override { return Record("Reserved4"); }
    HRESULT Reserved5() override { return Record("Reserved5"); }
    HRESULT GetCount(std::int32_t* count) override {
        *count = 1;
        return Record("GetCount");
    }
    // Hands out this same object with a new reference, so the interfaces asked of the opened
    // output write into the same list.
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override {
        Record("Open(" + std::to_string(index) + ", " + std::to_string(kind) + ")");
        return QueryInterface(IID_IUnknown, reinterpret_cast<void**>(output));
    }
    HRESULT GetInfo(std::int32_t, OutputInfo*) override { return Record("GetInfo"); }

    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override {
        *name = nullptr;  // no event: the worker would sleep instead
        return Record("GetFrameEventName(" + std::to_string(index) + ")");
    }

    HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) override {
        // Written down before the format is overwritten; afterwards the list would show the answer
        // instead of the preset.
        Record("QueryPixelFormat(" + std::to_string(*format) + ", " + std::to_string(*alternative) + ")");
        *format = kVideoFormat16Bit;
        return S_OK;
    }
    HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved) override {
        // Position 0 is behind any output's position: refused.
        Record("BeginFrame(" + std::to_string(position) + ", " + std::to_string(reserved) + ")");
        // S_FALSE is a success code in COM, so a caller that tests only for failure would take
        // this refusal for an accepted frame.
        return S_FALSE;
    }
    HRESULT PutVideoFrame(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t) override {
        return Record("PutVideoFrame");
    }
    HRESULT PutVideoField(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return Record("PutVideoField");
    }
    HRESULT PutAudio(const std::uint8_t*, std::int32_t, std::int32_t, std::uint32_t) override {
        return Record("PutAudio");
    }
    HRESULT EndFrame() override { return Record("EndFrame"); }
    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) override {
        *position = 5000;
        *reserved = 0;
        return Record("GetPosition");
    }
    // Markers of 1.0 make the picture interlaced, so one field has 540 lines.
    HRESULT GetVideoFormat(VideoFormat* format) override {
        *format = VideoFormat{1920, 1080, 25.0, 1.0, 1.0, 0, 0};
        return Record("GetVideoFormat");
    }
    HRESULT GetAudioFormat(AudioFormat* format) override {
        *format = AudioFormat{0, 48000, 2, 0, 25.0};
        return Record("GetAudioFormat");
    }

    // The width is recorded but not written, so the value the caller preset, the picture's 1920,
    // stays in force. The line counts and the depth are replaced after recording.
    HRESULT GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines, std::int32_t* field2Lines,
                         std::int32_t* tenBit) override {
        Record("GetVbiFormat(width " + std::to_string(*widthPixels) + ", lines " + std::to_string(*field1Lines) +
               "/" + std::to_string(*field2Lines) + ", 10-bit " + std::to_string(*tenBit) + ")");
        *field1Lines = 20;
        *field2Lines = 20;
        *tenBit = 1;
        return S_OK;
    }
    HRESULT PutVbiLine(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return Record("PutVbiLine");
    }

private:
    // Always answers S_OK, so a method can record itself and succeed in one return.
    HRESULT Record(std::string call) {
        calls.push_back(std::move(call));
        return S_OK;
    }
    // Starts at 0: the first smart pointer to hold the object makes it 1, and the last Release
    // deletes it.
    std::atomic<std::uint32_t> references_{0};
};

// The calls that starting a playout makes, in order and with their arguments
// as the output receives them; the first frame probe is never ended.
TEST_F(StartTest, StartUpCallsTheOutputInItsFixedOrder) {
    // Discovery runs on the virtual output, which gives the dialog one output to choose. The
    // listing object takes the list's place only afterwards, so none of the discovery calls appear
    // in the expected list.
    OpenDialog({PresetEntry("1080i50")});
    ASSERT_EQ(State().m_outputCount, 1);
    // Held until the test ends, so the reference taken below stays valid after the dialog has let
    // go of its output and list.
    ComPtr<CallListingOutput> library(new CallListingOutput);
    CallListingOutput& listing = *library.Get();
    ComPtr<IOutputList> list;
    ASSERT_EQ(library.As(IID_IOutputList, list), S_OK);
    State().m_outputList = list;
    // Open and the event name are expected to receive the id that discovery stored, not the place
    // in the combo box.
    const std::int32_t index = State().m_outputIds[0];

    ASSERT_EQ(dialog_->PreparePlayout(), playout::kStarted);
    // The presets are part of what is checked: both pixel format arguments arrive as 2, and the
    // VBI query arrives with the picture width and zeros. The frame probe at position 0 is
    // refused, and the start goes on all the same. The position is asked for last, so the first
    // frame is placed against a fresh value.
    const std::vector<std::string> expected = {
        "Open(" + std::to_string(index) + ", 3)",
        "GetVideoFormat",
        "QueryPixelFormat(2, 2)",
        "BeginFrame(0, 0)",
        "GetVbiFormat(width 1920, lines 0/0, 10-bit 0)",
        "GetAudioFormat",
        "GetFrameEventName(" + std::to_string(index) + ")",
        "GetPosition",
    };
    EXPECT_EQ(listing.calls, expected);
    // The listing output reports 5000, and a delay of 3 frames, for instance, makes 5003 the first
    // one.
    EXPECT_EQ(State().m_nextFrame, 5000u + static_cast<std::uint64_t>(State().m_delayFrames));
    CloseDialog();
}

TEST_F(StartTest, PlacesTheFirstFrameTheDelayAheadAndShowsIt) {
    vo::OutputEntry entry = PresetEntry("1080i50");  // 25 frames a second
    entry.audio.channels = 2;
    OpenDialog({entry});
    // Index 4 is 250 ms, which is 6.25 frames at 25 a second and becomes 6. It has to be chosen
    // before the start, which is when the delay is worked out.
    State().m_delayCombo.SetCurSel(4);
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    // The stepped clock has not moved since the start, so this is the same position the first
    // frame was placed against.
    const std::uint64_t position = vo::LatestOutput().Position();
    EXPECT_EQ(State().m_delayFrames, 6);
    EXPECT_EQ(State().m_nextFrame, position + 6);
    EXPECT_EQ(State().m_delayLabel.GetWindowText(), u"(6 frames)");
    EXPECT_EQ(StatusText(), u"No drops");
    EXPECT_FALSE(State().m_progressive);
    EXPECT_EQ(State().m_lines, 540);
    EXPECT_TRUE(State().m_hd);
    EXPECT_EQ(State().m_frameCounter, 0);
    EXPECT_EQ(State().m_channelMask, 0x3u);
    EXPECT_TRUE(State().m_frameEvent);
}

// Both the combo box and the output's own rate have to reach the calculation: 1080p25 at index 0
// is 1.25 frames, lifted to 3, and 1080p60 at index 1 is exactly 6.
TEST_F(StartTest, DelayFollowsTheChosenEntryAndFrameRate) {
    struct Case {
        const char* preset;
        int delayIndex;
        std::int32_t frames;
    } const cases[] = {{"1080p25", 0, 3}, {"1080p25", 4, 6}, {"1080p50", 2, 7}, {"720p59.94", 4, 15}, {"1080p60", 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.preset << " index " << c.delayIndex);
        OpenDialog({PresetEntry(c.preset)});
        State().m_delayCombo.SetCurSel(c.delayIndex);
        ASSERT_EQ(dialog_->PreparePlayout(), 0);
        EXPECT_EQ(State().m_delayFrames, c.frames);
        CloseDialog();
    }
}

// The picture box is enabled and checked only when the output offers 16-bit pictures. For the VBI
// box, visibility follows whether there is a line to write on, while enabling and checking follow
// the 10-bit answer, so a hidden box can still be checked. With the VBI side withheld nothing
// answers for the depth, and the box keeps its enabled and checked state.
TEST_F(StartTest, CheckBoxesFollowWhatTheOutputTakes) {
    struct Case {
        const char* label;
        bool offers16Bit;
        std::int32_t field1;
        std::int32_t tenBitVbi;
        bool withholdVbi;
        bool videoEnabled, videoChecked;
        bool vbiShown, vbiEnabled, vbiChecked;
        std::int32_t vbiLine;
    } const cases[] = {
        {"everything offered", true, 20, 1, false, true, true, true, true, true, 16},
        {"8-bit pictures only", false, 20, 1, false, false, false, true, true, true, 16},
        {"8-bit VBI only", true, 20, 0, false, true, true, true, false, false, 16},
        {"no VBI lines in the first field", true, 0, 1, false, true, true, false, true, true, -1},
        {"no VBI lines, 8-bit VBI only", true, 0, 0, false, true, true, false, false, false, -1},
        {"no VBI side", true, 20, 1, true, true, true, false, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        vo::OutputEntry entry = PresetEntry("1080i50");
        entry.offers16Bit = c.offers16Bit;
        entry.vbiLinesField1 = c.field1;
        entry.vbiTenBit = c.tenBitVbi;
        vo::Faults faults;
        faults.withholdVbi = c.withholdVbi;
        // Set before the dialog is opened and cleared at the end of the pass, so no case inherits
        // the faults of the one before.
        vo::SetFaults(faults);
        OpenDialog({entry});
        ASSERT_EQ(dialog_->PreparePlayout(), 0);
        EXPECT_EQ(State().m_video10BitCheck.IsWindowEnabled() != FALSE, c.videoEnabled);
        EXPECT_EQ(State().m_video10BitCheck.GetCheck() == BST_CHECKED, c.videoChecked);
        // The pump goes by this flag and not by the control, so the two have to agree once the
        // start is done.
        EXPECT_EQ(State().m_video10Bit.load(), c.videoChecked);
        EXPECT_EQ(State().m_vbi10BitCheck.IsWindowVisible() != FALSE, c.vbiShown);
        EXPECT_EQ(State().m_vbi10BitCheck.IsWindowEnabled() != FALSE, c.vbiEnabled);
        EXPECT_EQ(State().m_vbi10BitCheck.GetCheck() == BST_CHECKED, c.vbiChecked);
        EXPECT_EQ(State().m_vbiLine, c.vbiLine);
        CloseDialog();
        vo::ClearFaults();
    }
}

// Clearing the box on the first output loses the choice for good. The second output makes the box
// usable again, but the start does not check it, so the flag stays false until something sets it.
TEST_F(StartTest, AnOutputThatCanAgainEnablesTheBoxButLeavesItCleared) {
    vo::OutputEntry eightBit = PresetEntry("1080i50");
    eightBit.offers16Bit = false;
    OpenDialog({eightBit, PresetEntry("1080i50")});
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    // Ends the first playout before another output is chosen, so the second start opens the chosen
    // one.
    dialog_->StopPlayout();
    State().m_outputCombo.SetCurSel(1);
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    EXPECT_TRUE(State().m_video10BitCheck.IsWindowEnabled());
    EXPECT_EQ(State().m_video10BitCheck.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(State().m_video10Bit.load());
}

// None of these faults may refuse the start. Each takes away one part, such as the event, the tone
// or the VBI line, and the frame still has to go out with calls the output accepts.
TEST_F(StartTest, RunsWithWhatItCanWhenPartsAreMissing) {
    struct Case {
        const char* label;
        vo::Faults faults;
        vo::OutputEntry entry;
    };
    // Runs the given setter on an empty set of faults, so that each table row can switch on a
    // single one in place.
    auto faults = [](auto set) {
        vo::Faults f;
        set(f);
        return f;
    };
    vo::OutputEntry noAudio = PresetEntry("1080i50");
    // A tone of 400 periods a second needs at least one sample for each; 399 / 400 is 0 in whole
    // numbers.
    noAudio.audio.sampleRate = 399;
    vo::OutputEntry noChannels = PresetEntry("1080i50");
    noChannels.audio.channels = 0;
    vo::OutputEntry wideVbi = PresetEntry("720p59.94");
    // At 4 bytes a pixel this width is 2 to the power of 32 bytes, which cut to 32 bits would be 0
    // and pass a careless size check.
    wideVbi.vbiWidth = 1 << 30;
    const std::vector<Case> cases = {
        {"pixel format query fails", faults([](vo::Faults& f) { f.failQueryPixelFormat = true; }), PresetEntry("1080i50")},
        {"VBI format query fails", faults([](vo::Faults& f) { f.failGetVbiFormat = true; }), PresetEntry("1080i50")},
        {"no events interface", faults([](vo::Faults& f) { f.withholdEvents = true; }), PresetEntry("1080i50")},
        {"no event name", faults([](vo::Faults& f) { f.withholdEventName = true; }), PresetEntry("1080i50")},
        {"event cannot be opened", faults([](vo::Faults& f) { f.withholdEvent = true; }), PresetEntry("1080i50")},
        {"sample rate below 400", {}, noAudio},
        {"no audio channels", {}, noChannels},
        {"VBI wider than the picture", {}, wideVbi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        vo::SetFaults(c.faults);
        OpenDialog({c.entry});
        ASSERT_EQ(dialog_->PreparePlayout(), 0);
        auto output = vo::LatestOutput();
        // One frame goes out whatever is missing, and nothing of it is rejected.
        ASSERT_EQ(dialog_->PumpFrame(), 0);
        // The virtual output counts the puts it turns down, so a wrong size or mask shows here
        // even when the pump itself returns 0.
        EXPECT_EQ(output.Stats().rejectedPuts, 0u);
        // The VBI line is built in the picture buffer, so its width is bounded by the whole
        // picture's bytes and not by one line's.
        EXPECT_LE(static_cast<std::size_t>(State().m_vbiWidth) * 4, static_cast<std::size_t>(State().m_width) * State().m_lines * 4);
        CloseDialog();
        vo::ClearFaults();
    }
}

// Each failing step has its own result. After a refused start and a stop, nothing may still be
// held and an output that was opened must have been released, however far the start had come.
TEST_F(StartTest, RefusesToStartAndGivesEverythingBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        vo::Faults faults;
        double frameRate;
        std::int32_t width;
        std::int32_t height;
        bool failThreads;
        StartResult result;
    };
    auto faults = [](auto set) {
        vo::Faults f;
        set(f);
        return f;
    };
    // The preset underneath is interlaced, so a width of 1 is refused here although a progressive
    // picture of that width is usable. A side of 1 << 20 gives 2 to the power of 40 pixels, far
    // past what a 32-bit size can hold.
    const std::vector<Case> cases = {
        {"Open gives nothing", faults([](vo::Faults& f) { f.open = vo::OpenFault::kNoObject; }), 25, 1920, 1080, false, playout::kNoVideoOutput},
        {"Open fails", faults([](vo::Faults& f) { f.open = vo::OpenFault::kFails; }), 25, 1920, 1080, false, playout::kNoVideoOutput},
        {"no video interface", faults([](vo::Faults& f) { f.open = vo::OpenFault::kNoVideoInterface; }), 25, 1920, 1080, false, playout::kNoVideoOutput},
        {"video format query fails", faults([](vo::Faults& f) { f.failGetVideoFormat = true; }), 25, 1920, 1080, false, playout::kNoVideoFormat},
        {"audio format query fails", faults([](vo::Faults& f) { f.failGetAudioFormat = true; }), 25, 1920, 1080, false, playout::kNoAudioFormat},
        {"position query fails", faults([](vo::Faults& f) { f.failGetPosition = true; }), 25, 1920, 1080, false, playout::kNoPosition},
        {"zero width", {}, 25, 0, 1080, false, playout::kUnusablePicture},
        {"interlaced width 1", {}, 25, 1, 1080, false, playout::kUnusablePicture},
        {"zero height", {}, 25, 1920, 0, false, playout::kUnusablePicture},
        {"zero frame rate", {}, 0, 1920, 1080, false, playout::kUnusablePicture},
        {"NaN frame rate", {}, nan, 1920, 1080, false, playout::kUnusablePicture},
        {"picture too large", {}, 25, 1 << 20, 1 << 20, false, playout::kUnusablePicture},
        {"no thread to be had", {}, 25, 1920, 1080, true, playout::kNoWorker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        vo::OutputEntry entry = PresetEntry("1080i50");
        entry.video.frameRate = c.frameRate;
        entry.video.width = c.width;
        entry.video.height = c.height;
        OpenDialog({entry});
        // Comes after the dialog is open, so discovery meets a working output and only the start
        // runs into the fault.
        vo::SetFaults(c.faults);
        WorkerThread::FailStartsForTesting(c.failThreads);
        EXPECT_EQ(dialog_->StartPlayout(), c.result);
        // Put back before anything else runs, because the switch belongs to the thread class and
        // would fail the starts of later cases too.
        WorkerThread::FailStartsForTesting(false);
        // Must be harmless after a start that failed, whichever step it failed at.
        dialog_->StopPlayout();
        ExpectNothingHeld();
        // When Open itself gave nothing there may be no output to look at, so the release is
        // checked only if one exists.
        if (auto output = vo::LatestOutput()) {
            EXPECT_TRUE(output.Released());
        }
        CloseDialog();
        vo::ClearFaults();
    }
}

// Stopping has to work without a playout, twice in a row, and after a running one, and must leave
// the dialog able to start again. The list from discovery survives, while the output and the
// worker thread belong to a single playout.
TEST_F(StartTest, StopIsSafeInEveryStateAndStartsAgainAfresh) {
    OpenDialog({PresetEntry("720p59.94")});
    EXPECT_EQ(dialog_->StopPlayout(), 0) << "no playout";
    EXPECT_EQ(dialog_->StopPlayout(), 0) << "twice";
    // The flag is set even when no worker was there to see it, so the next start has to clear it
    // or its worker would end at once.
    EXPECT_TRUE(State().m_stop.load());

    ASSERT_EQ(dialog_->StartPlayout(), 0);
    auto first = vo::LatestOutput();
    EXPECT_TRUE(State().m_worker.HoldsThread());
    dialog_->StopPlayout();
    EXPECT_TRUE(first.Released());
    EXPECT_FALSE(State().m_worker.HoldsThread());
    dialog_->StopPlayout();

    ASSERT_EQ(dialog_->StartPlayout(), 0);
    auto second = vo::LatestOutput();
    // The serial tells two opened outputs apart even though both come from the same entry.
    EXPECT_NE(first.Serial(), second.Serial()) << "the output is opened afresh";
    EXPECT_EQ(StatusText(), u"No drops");
    EXPECT_EQ(State().m_dropCount, 0);
    EXPECT_EQ(State().m_warningCount, 0);
    dialog_->StopPlayout();
    EXPECT_TRUE(second.Released());
    EXPECT_TRUE(State().m_outputList) << "the list lives across playouts";
}

TEST_F(StartTest, StopEndsAWaitingWorkerWithinOneWait) {
    // Used for its settings: it puts the stepped clock at 1000. It starts no worker, so that
    // playout is stopped and a full start follows.
    Prepare({PresetEntry("1080i50")}, 1000);
    dialog_->StopPlayout();
    ASSERT_EQ(dialog_->StartPlayout(), 0);
    // The stepped clock never moves: the worker fills the delay and then rests.
    auto output = vo::LatestOutput();
    // Gives the worker time to send what it can and fall into its wait. The loop gives up after
    // 200 sleeps of 5 ms, about a second, and the test goes on whatever the count has reached.
    for (int i = 0; i < 200 && output.Stats().framesCommitted < 5; ++i) Sleep(5);
    // A monotonic clock, so a change of the system time during the stop cannot distort the
    // measured span.
    const auto before = MonotonicNowNs();
    dialog_->StopPlayout();
    const auto stoppedAfterNs = MonotonicNowNs() - before;
    // The stop has to wait for the worker to end rather than only ask it to, so no thread may be
    // held once it returns.
    EXPECT_FALSE(State().m_worker.HoldsThread());
    // A generous bound: a hang, not a speed, is what this looks for.
    EXPECT_LT(stoppedAfterNs, 2'000'000'000);
}

}  // namespace
}  // namespace kestrum::testing
