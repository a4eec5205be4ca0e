// Creation by class id, the list, opening outputs and the frame event.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/event.h"
#include "support/portable.h"
#include "test_fixture.h"

// Declared here so that a test can call the server's entry point directly, without
// CoCreateInstance in between. It needs C linkage, or the call would look for a mangled C++ name.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);

namespace kestrum::virtual_output::test {
namespace {

std::u16string Text(const char16_t* units) { return std::u16string(units); }

class CreationTest : public VirtualOutputTest {};

TEST_F(CreationTest, WithoutConfigurationTheListHoldsTwoRenderersAndATitleMixer) {
    // Either variable, if set, would take the place of the default outputs, so both are removed
    // before the list is created.
    kestrum::test::UnsetVariable("KESTRUM_VIRTUAL_OUTPUTS");
    kestrum::test::UnsetVariable("KESTRUM_VIRTUAL_CONFIG");
    ComPtr<IOutputList> list = CreateList();
    ASSERT_TRUE(list);
    std::int32_t count = 0;
    ASSERT_EQ(list->GetCount(&count), S_OK);
    ASSERT_EQ(count, 3);

    struct Row {
        std::int32_t state;
        const char16_t* primary;
        const char16_t* secondary;
    };
    // The mixer has state 0, so it is listed like the others, but an entry with that state cannot
    // be opened, as OpenRefusesWhatItCannotOpen shows. Its kind is still that of a video renderer.
    const Row rows[] = {
        {1, u"Virtual output", u"1080i50"},
        {1, u"Virtual output", u"720p59.94"},
        {0, u"Title mixer", u""},
    };
    for (std::int32_t i = 0; i < 3; ++i) {
        OutputInfo info{};
        ASSERT_EQ(list->GetInfo(i, &info), S_OK);
        EXPECT_EQ(info.state, rows[i].state) << i;
        EXPECT_EQ(info.kind, kOutputKindVideoRenderer) << i;
        EXPECT_EQ(Text(info.primaryName), rows[i].primary) << i;
        EXPECT_EQ(Text(info.secondaryName), rows[i].secondary) << i;
    }
}

// Follows one preset through an opened output: the sizes, rates, line counts and channels of its
// entry must come back unchanged through the video and VBI interfaces.
TEST_F(CreationTest, AnOpenedOutputReportsItsEntrysFormats) {
    const OutputEntry entry = PresetEntry("1080i59.94");
    OpenedForTest opened = Open(entry);
    ASSERT_TRUE(opened.video);
    ASSERT_TRUE(opened.vbi);

    VideoFormat video{};
    ASSERT_EQ(opened.video->GetVideoFormat(&video), S_OK);
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1080);
    EXPECT_EQ(video.frameRate, 30000.0 / 1001.0);
    // The markers of an interlaced format are 0.5, far above the 0.001 below which a format counts
    // as progressive.
    EXPECT_EQ(video.progressiveMarkerA, 0.5);
    EXPECT_EQ(video.progressiveMarkerB, 0.5);

    std::int32_t format = 2;
    std::int32_t alternative = 2;
    ASSERT_EQ(opened.video->QueryPixelFormat(&format, &alternative), S_OK);
    EXPECT_EQ(format, kVideoFormat16Bit);

    std::int32_t width = 1920;
    std::int32_t lines1 = 0;
    std::int32_t lines2 = 0;
    std::int32_t tenBit = 0;
    ASSERT_EQ(opened.vbi->GetVbiFormat(&width, &lines1, &lines2, &tenBit), S_OK);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(lines1, 20);
    EXPECT_EQ(lines2, 20);
    EXPECT_EQ(tenBit, 1);

    AudioFormat audio{};
    ASSERT_EQ(opened.video->GetAudioFormat(&audio), S_OK);
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 8);
    EXPECT_EQ(audio.frameRate, 30000.0 / 1001.0);

    std::uint64_t position = 0;
    // The second out pointer may be null when the caller wants just the position.
    ASSERT_EQ(opened.video->GetPosition(&position, nullptr), S_OK);
    // Positions do not start near 0 but at 1000000 or above, so a caller has to read the current
    // one before it sends frames.
    EXPECT_GE(position, 1000000u);
    EXPECT_EQ(position, opened.control.Position());
}

// One thing is wrong in each row. With three entries the valid indexes are 0 to 2, so 3 is the
// first one past the end.
TEST_F(CreationTest, OpenRefusesWhatItCannotOpen) {
    OutputEntry busy = SmallProgressive();
    // State 0 gives E_FAIL, since the arguments themselves are right; a wrong index or kind gives
    // E_INVALIDARG.
    busy.info.state = 0;
    OutputEntry otherKind = SmallProgressive();
    otherKind.info.kind = 2;
    SetEntries({SmallProgressive(), busy, otherKind});
    ComPtr<IOutputList> list = CreateList();
    ASSERT_TRUE(list);

    struct Row {
        const char* what;
        std::int32_t index;
        std::int32_t kind;
        HRESULT expected;
    };
    const Row rows[] = {
        {"negative index", -1, 3, E_INVALIDARG},
        {"index past the end", 3, 3, E_INVALIDARG},
        {"kind other than 3", 0, 2, E_INVALIDARG},
        {"entry not usable", 1, 3, E_FAIL},
        {"entry of another kind", 2, 3, E_INVALIDARG},
    };
    for (const Row& row : rows) {
        IUnknown* object = reinterpret_cast<IUnknown*>(&list);  // must be cleared
        EXPECT_EQ(list->Open(row.index, row.kind, &object), row.expected) << row.what;
        EXPECT_EQ(object, nullptr) << row.what;
    }
    EXPECT_EQ(list->Open(0, 3, nullptr), E_POINTER);
    // None of the six refused calls may leave an output behind.
    EXPECT_TRUE(OpenedOutputs().empty());
}

TEST_F(CreationTest, EachOpenedOutputSignalsItsOwnNamedEventAtEveryFrame) {
    OpenedForTest first = Open(SmallProgressive());
    ASSERT_TRUE(first.video);
    ComPtr<IOutputEvents> events;
    // The events interface belongs to the list and not to the output; the index passed to it picks
    // the entry.
    ASSERT_EQ(first.list.As(IID_IOutputEvents, events), S_OK);

    BSTR name = nullptr;
    ASSERT_EQ(events->GetFrameEventName(0, &name), S_OK);
    ASSERT_NE(name, nullptr);
    // A BSTR carries its length, which SysStringLen reads. The caller owns the string and frees it
    // once the text is copied.
    const std::u16string firstName(name, SysStringLen(name));
    SysFreeString(name);
    EXPECT_EQ(firstName, first.control.FrameEventName());

    // Opens the existing event by its name, as another process would, and asks just for the right
    // to wait on it.
    UniqueHandle event(OpenEventW(SYNCHRONIZE, false, firstName.c_str()));
    ASSERT_TRUE(event);
    // A timeout of 0 polls without waiting: the event must not be set before the first Step.
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);
    first.control.Step();
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.Get(), 0), WAIT_TIMEOUT);  // auto-reset

    // A second open of the same entry gets a new event; the name follows it.
    ComPtr<IUnknown> second;
    // The first output is still held, so two outputs of entry 0 are alive at once, and
    // GetFrameEventName answers for the later one.
    ASSERT_EQ(first.list->Open(0, 3, second.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(events->GetFrameEventName(0, &name), S_OK);
    const std::u16string secondName(name, SysStringLen(name));
    SysFreeString(name);
    EXPECT_NE(secondName, firstName);
    EXPECT_EQ(secondName, LatestOutput(0).FrameEventName());
}

// Three refusals told apart by index: entry 0 would have an event but is not open, entry 1 is open
// but offers none, and index 2 is past the end.
TEST_F(CreationTest, EventNamesAreRefusedWhereNoOutputHasAnEvent) {
    OutputEntry withoutEvent = SmallProgressive();
    withoutEvent.offersFrameEvent = false;
    SetEntries({SmallProgressive(), withoutEvent});
    ComPtr<IOutputList> list = CreateList();
    ComPtr<IOutputEvents> events;
    ASSERT_EQ(list.As(IID_IOutputEvents, events), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(list->Open(1, 3, object.ReleaseAndGetAddressOf()), S_OK);

    // A made-up pointer that is not null, so the check below shows that the call cleared it. A
    // failed call thus leaves no string to free.
    BSTR name = reinterpret_cast<BSTR>(&list);
    EXPECT_EQ(events->GetFrameEventName(0, &name), E_FAIL);  // nothing opened yet
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(events->GetFrameEventName(1, &name), E_NOTIMPL);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(events->GetFrameEventName(2, &name), E_INVALIDARG);
    EXPECT_EQ(events->GetFrameEventName(0, nullptr), E_POINTER);
}

TEST_F(CreationTest, ReleasingTheOutputStopsItAndKeepsWhatItSaw) {
    OpenedForTest opened = Open(SmallProgressive());
    // The control is copied out so that it can still be asked after the output is gone.
    OpenedOutput control = opened.control;
    control.Step(3);
    EXPECT_FALSE(control.Released());
    // Both pointers hold a reference to the same output, so it ends with the second Reset.
    opened.vbi.Reset();
    opened.video.Reset();
    EXPECT_TRUE(control.Released());
    EXPECT_EQ(control.Stats().framesBeforeFirst, 3u);  // nothing was ever played
    // The event is gone once nobody holds it.
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, false, control.FrameEventName().c_str()), nullptr);
}

// The two objects with two interfaces each keep one count for the object,
// whichever interface it is reached through: QueryInterface adds the
// reference it hands out, Release returns what is left, the last one ends it.
TEST_F(CreationTest, ObjectsKeepOneCountAcrossTheirInterfaces) {
    OpenedForTest opened = Open(SmallProgressive());
    ASSERT_TRUE(opened.vbi);
    // Leaves opened.video with the sole reference to the output, the starting point for the counts
    // below.
    opened.vbi.Reset();
    struct Row {
        const char* name;
        IUnknown* object;  // the one reference left, owned here
        const IID& second;
        const IID& notOffered;
    };
    // Detach hands over the reference without releasing it. The pointers in opened are then empty
    // and do not release again after the loop has brought the counts to 0.
    const Row rows[] = {
        {"list", opened.list.Detach(), IID_IOutputEvents, IID_IVideoOutput},
        {"output", opened.video.Detach(), IID_IVbiOutput, IID_IOutputList},
    };
    // The count starts at 1 and goes to 2 with second, 3 with identity and 4 with AddRef, then
    // back through 3, 2 and 1 to 0. The refused QueryInterface in between must not add a
    // reference, or the Release after it would return 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        void* second = nullptr;
        ASSERT_EQ(row.object->QueryInterface(row.second, &second), S_OK);
        auto* secondUnknown = static_cast<IUnknown*>(second);
        void* identity = nullptr;
        ASSERT_EQ(secondUnknown->QueryInterface(IID_IUnknown, &identity), S_OK);
        // COM requires that asking for IUnknown gives the same pointer from whichever interface of
        // an object it is asked, since callers tell objects apart by it.
        EXPECT_EQ(identity, static_cast<void*>(row.object));
        EXPECT_EQ(row.object->AddRef(), 4u);
        EXPECT_EQ(secondUnknown->Release(), 3u);
        void* refused = &refused;
        EXPECT_EQ(row.object->QueryInterface(row.notOffered, &refused), E_NOINTERFACE);
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(row.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        EXPECT_EQ(static_cast<IUnknown*>(identity)->Release(), 2u);
        EXPECT_EQ(secondUnknown->Release(), 1u);
        EXPECT_EQ(row.object->Release(), 0u);
    }
    EXPECT_TRUE(opened.control.Released());
}

// Goes through the refusals at both stages: a foreign class id at DllGetClassObject, then
// aggregation and an interface the list lacks at CreateInstance. The out pointer must be null
// after each refusal.
TEST_F(CreationTest, TheServerAnswersOnlyItsOwnClass) {
    void* object = &object;
    const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_OutputLibrary, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()), S_OK);
    // Stands in as the outer object for the aggregation attempt; a list created in the normal way
    // will do.
    ComPtr<IUnknown> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.ReleaseAndGetVoidAddress()), S_OK);
    void* aggregated = &object;
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IOutputList, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    // The video interface belongs to opened outputs, so it cannot be had by creating the class.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IVideoOutput, &aggregated), E_NOINTERFACE);
    EXPECT_EQ(aggregated, nullptr);
}

TEST_F(CreationTest, TheListHandsOutRawRecordsAndCopiesThemWhenItIsCreated) {
    // A record with no terminating zero in either text and nonsense codes.
    OutputEntry raw = SmallProgressive();
    // Fills both names with the unit A5A5, so Text would read past their end; the check below
    // compares the bytes of the whole record instead.
    std::memset(&raw.info, 0xA5, sizeof raw.info);
    SetEntries({SmallProgressive(), raw});
    ComPtr<IOutputList> list = CreateList();
    // Replaces the entries while the list exists. That list still counts its two, and the one
    // created at the end counts one.
    SetEntries({SmallProgressive()});
    std::int32_t count = 0;
    ASSERT_EQ(list->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    OutputInfo info{};
    ASSERT_EQ(list->GetInfo(1, &info), S_OK);
    EXPECT_EQ(std::memcmp(&info, &raw.info, sizeof info), 0);
    ASSERT_EQ(CreateList()->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
