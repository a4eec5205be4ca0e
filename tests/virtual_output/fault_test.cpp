// Every injected fault reaches the caller as documented, and the list keeps a
// log of its calls.
#include <cstring>
#include <functional>

#include "platform/kernel/event.h"
#include "test_fixture.h"

namespace kestrum::virtual_output::test {
namespace {

class FaultTest : public VirtualOutputTest {};

// Each row pairs one fault flag with the call it breaks and runs that call twice, with the fault
// and without.
TEST_F(FaultTest, FailingQueriesLeaveTheirOutValuesUntouched) {
    OpenedForTest opened = Open(SmallProgressive());
    ASSERT_TRUE(opened.vbi);
    IVideoOutput& video = *opened.video.Get();
    IVbiOutput& vbi = *opened.vbi.Get();

    struct Row {
        const char* what;
        std::function<void(Faults&)> inject;
        std::function<HRESULT(std::int32_t* sentinel)> call;  // writes through the sentinel block
    };
    // The calls write into one shared block through casts. For GetPosition the 64-bit position
    // fills s[0] and s[1], so its second value starts at s + 2. The lambdas refer to video and
    // vbi, which opened keeps alive.
    const Row rows[] = {
        {"GetPosition", [](Faults& f) { f.failGetPosition = true; },
         [&](std::int32_t* s) { return video.GetPosition(reinterpret_cast<std::uint64_t*>(s), reinterpret_cast<std::int64_t*>(s + 2)); }},
        {"GetVideoFormat", [](Faults& f) { f.failGetVideoFormat = true; },
         [&](std::int32_t* s) { return video.GetVideoFormat(reinterpret_cast<VideoFormat*>(s)); }},
        {"GetAudioFormat", [](Faults& f) { f.failGetAudioFormat = true; },
         [&](std::int32_t* s) { return video.GetAudioFormat(reinterpret_cast<AudioFormat*>(s)); }},
        {"QueryPixelFormat", [](Faults& f) { f.failQueryPixelFormat = true; },
         [&](std::int32_t* s) { return video.QueryPixelFormat(s, s + 1); }},
        {"GetVbiFormat", [](Faults& f) { f.failGetVbiFormat = true; },
         [&](std::int32_t* s) { return vbi.GetVbiFormat(s, s + 1, s + 2, s + 3); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Faults faults;
        row.inject(faults);
        SetFaults(faults);
        // 48 bytes, aligned to 8 because a 64-bit position and the double rates of the formats are
        // written through it.
        alignas(8) std::int32_t block[12];
        std::memset(block, 0x5A, sizeof block);
        alignas(8) std::int32_t untouched[12];
        // A copy of the pattern, so that a single byte changed by the failing call shows in the
        // memcmp.
        std::memcpy(untouched, block, sizeof block);
        EXPECT_EQ(row.call(block), E_FAIL);
        EXPECT_EQ(std::memcmp(block, untouched, sizeof block), 0);
        ClearFaults();
        // The same call must succeed once the fault is cleared, which shows that E_FAIL came from
        // the fault and not from the arguments.
        EXPECT_EQ(row.call(block), S_OK);
    }
}

TEST_F(FaultTest, BeginFrameRefusalsCountDownOrLastUntilCleared) {
    OpenedForTest opened = Open(SmallProgressive());
    // Nothing steps the clock in this test, so this stays the current position and + 1 and + 2
    // stay ahead of it.
    std::uint64_t position = opened.control.Position();
    Faults faults;
    faults.refuseBeginFrame = 2;
    faults.beginFrameRefusal = E_FAIL;
    SetFaults(faults);
    EXPECT_EQ(opened.video->BeginFrame(0, 0), S_FALSE);  // refused anyway: takes no count
    EXPECT_EQ(opened.video->BeginFrame(position + 1, 0), E_FAIL);
    EXPECT_EQ(opened.video->BeginFrame(position + 1, 0), E_FAIL);
    // The count left can be read back: 2 has gone down to 0 with the two E_FAIL answers, so the
    // next call gets through.
    EXPECT_EQ(CurrentFaults().refuseBeginFrame, 0);
    EXPECT_EQ(opened.video->BeginFrame(position + 1, 0), S_OK);
    EXPECT_EQ(opened.video->EndFrame(), S_OK);

    // A negative count does not run down, so the refusal holds until ClearFaults.
    faults.refuseBeginFrame = -1;
    faults.beginFrameRefusal = S_FALSE;
    SetFaults(faults);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(opened.video->BeginFrame(position + 2, 0), S_FALSE);
    ClearFaults();
    EXPECT_EQ(opened.video->BeginFrame(position + 2, 0), S_OK);
    // Two refusals with E_FAIL and five with S_FALSE make 7. The S_FALSE for position 0 at the
    // start is not in this sum.
    EXPECT_EQ(opened.control.Stats().refusals, 7u);
}

TEST_F(FaultTest, EndFrameCanAnswerThatTheFrameWasNotTaken) {
    OpenedForTest opened = Open(SmallProgressive());
    const std::uint64_t position = opened.control.Position();
    Faults faults;
    // Makes one EndFrame answer S_FALSE. The position is not used up by it, so the same one can be
    // begun again.
    faults.endFrameNotTaken = 1;
    SetFaults(faults);
    ASSERT_EQ(opened.video->BeginFrame(position + 1, 0), S_OK);
    EXPECT_EQ(opened.video->EndFrame(), S_FALSE);
    ASSERT_EQ(opened.video->BeginFrame(position + 1, 0), S_OK);  // sent again
    EXPECT_EQ(opened.video->EndFrame(), S_OK);
    // Moves on to position + 1, where the frame sent again is played. The first attempt shows up
    // in notTaken and not in framesPlayed.
    opened.control.Step();
    const Statistics stats = opened.control.Stats();
    EXPECT_EQ(stats.notTaken, 1u);
    EXPECT_EQ(stats.framesPlayed, 1u);
}

TEST_F(FaultTest, TheListObjectCanFailToBeCreated) {
    Faults faults;
    faults.failCreate = true;
    SetFaults(faults);
    IOutputList* list = reinterpret_cast<IOutputList*>(&faults);
    // Calls CoCreateInstance itself, so the fault is seen the way a COM client sees it. The
    // failure code is left open, but the out pointer must come back null.
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                                        reinterpret_cast<void**>(&list))));
    EXPECT_EQ(list, nullptr);
}

TEST_F(FaultTest, CountAndInfoCanFail) {
    SetEntries({SmallProgressive(), SmallProgressive()});
    ComPtr<IOutputList> list = CreateList();
    Faults faults;
    faults.failGetCount = true;
    // Takes indexes, so entry 1 fails while entry 0 still answers.
    faults.failGetInfo = {1};
    SetFaults(faults);
    std::int32_t count = -7;
    EXPECT_EQ(list->GetCount(&count), E_FAIL);
    // The failing call must leave the -7 alone; a successful one would have written 2. The 99 in
    // info.state serves the same end, as both entries have state 1.
    EXPECT_EQ(count, -7);
    OutputInfo info{};
    info.state = 99;
    EXPECT_EQ(list->GetInfo(1, &info), E_FAIL);
    EXPECT_EQ(info.state, 99);
    EXPECT_EQ(list->GetInfo(0, &info), S_OK);
    EXPECT_EQ(info.state, 1);
}

TEST_F(FaultTest, OpenCanGiveNothingOrAnObjectWithoutVideo) {
    SetEntries({SmallProgressive()});
    ComPtr<IOutputList> list = CreateList();
    struct Row {
        OpenFault fault;
        HRESULT result;
        bool object;
    };
    // The second row returns S_OK with a null object, so callers must test the pointer as well as
    // the result. The third gives a real object that refuses IVideoOutput.
    const Row rows[] = {
        {OpenFault::kFails, E_FAIL, false},
        {OpenFault::kNoObject, S_OK, false},
        {OpenFault::kNoVideoInterface, S_OK, true},
    };
    for (const Row& row : rows) {
        Faults faults;
        faults.open = row.fault;
        SetFaults(faults);
        ComPtr<IUnknown> object;
        EXPECT_EQ(list->Open(0, 3, object.ReleaseAndGetAddressOf()), row.result);
        EXPECT_EQ(static_cast<bool>(object), row.object);
        if (object) {
            ComPtr<IVideoOutput> video;
            EXPECT_EQ(object.As(IID_IVideoOutput, video), E_NOINTERFACE);
            EXPECT_FALSE(video);
        }
    }
    // None of the three outcomes counts as an opened output.
    EXPECT_TRUE(OpenedOutputs().empty());
}

TEST_F(FaultTest, TheVbiSideAndTheFrameEventCanBeWithheld) {
    SetEntries({SmallProgressive()});
    ComPtr<IOutputList> list = CreateList();
    ComPtr<IUnknown> object;
    // The output is opened before the faults are set, which shows that they act on later
    // QueryInterface calls to objects that already exist.
    ASSERT_EQ(list->Open(0, 3, object.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IVideoOutput> video;
    ASSERT_EQ(object.As(IID_IVideoOutput, video), S_OK);

    Faults faults;
    faults.withholdVbi = true;
    faults.withholdEvents = true;
    SetFaults(faults);
    ComPtr<IVbiOutput> vbi;
    EXPECT_EQ(video.As(IID_IVbiOutput, vbi), E_NOINTERFACE);
    ComPtr<IOutputEvents> events;
    EXPECT_EQ(list.As(IID_IOutputEvents, events), E_NOINTERFACE);

    ClearFaults();
    ASSERT_EQ(list.As(IID_IOutputEvents, events), S_OK);
    // Starts from a fresh set, or the two withholding flags from above would be sent along again.
    faults = Faults{};
    faults.withholdEventName = true;
    SetFaults(faults);
    BSTR name = reinterpret_cast<BSTR>(&faults);
    EXPECT_EQ(events->GetFrameEventName(0, &name), E_FAIL);
    EXPECT_EQ(name, nullptr);

    faults = Faults{};
    // Here the name is handed out, but no event can be opened under it, so a caller has to cope
    // with a failed open too. The name is still the caller's to free.
    faults.withholdEvent = true;
    SetFaults(faults);
    ASSERT_EQ(events->GetFrameEventName(0, &name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, name), nullptr);
    SysFreeString(name);
}

// Here the VBI side is missing because of the entry itself and not through withholdVbi; the video
// side must open all the same.
TEST_F(FaultTest, AnEntryWithoutVbiOffersNoVbiSide) {
    OutputEntry entry = SmallProgressive();
    entry.hasVbi = false;
    OpenedForTest opened = Open(entry);
    EXPECT_TRUE(opened.video);
    EXPECT_FALSE(opened.vbi);
}

// Refused calls are logged too: with two entries, GetInfo(5) becomes record 3 with E_INVALIDARG.
// The return values are dropped here because the log holds them.
TEST_F(FaultTest, TheListLogsItsCalls) {
    SetEntries({SmallProgressive(), SmallProgressive()});
    // Has to come before CreateList, because the creation itself is the first of the five records.
    ClearListCalls();
    ComPtr<IOutputList> list = CreateList();
    std::int32_t count = 0;
    list->GetCount(&count);
    OutputInfo info{};
    list->GetInfo(1, &info);
    list->GetInfo(5, &info);
    ComPtr<IUnknown> object;
    list->Open(1, 3, object.ReleaseAndGetAddressOf());
    const auto calls = ListCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].operation, ListOperation::kCreate);
    EXPECT_EQ(calls[1].operation, ListOperation::kGetCount);
    EXPECT_EQ(calls[2].operation, ListOperation::kGetInfo);
    EXPECT_EQ(calls[2].index, 1);
    EXPECT_EQ(calls[3].result, E_INVALIDARG);
    EXPECT_EQ(calls[4].operation, ListOperation::kOpen);
    EXPECT_EQ(calls[4].kind, 3);
    EXPECT_EQ(calls[4].result, S_OK);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
