// In-process control of the virtual output library, for tests and benchmarks.
//
// The library is loaded either by class id through the registration directory
// (as the program does) or linked directly; both give the same loaded copy, so
// what is set here applies to the objects the program creates. Every function
// is thread-safe and never waits for an output's clock.
//
// Settings, entries and faults set here apply to objects created afterwards
// (list entries are copied when the list object is created; the clock, queue
// depth and capture are fixed when an output is opened). Faults are looked at
// on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/common/signal_readers/anc_packet_record.h"
#include "outputs/virtual/virtual_export.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output {

// ---- List entries -----------------------------------------------------------

// One entry of the output list (outputs/common/config/output_entry.h); the
// virtual output adds no items of its own to the syntax.
using outputs::OutputEntry;

// Sets a text of an OutputInfo from UTF-8, cut to fit its room with a
// terminating zero.
KESTRUM_VIRTUAL_API void SetPrimaryName(OutputInfo& info, std::string_view utf8);
KESTRUM_VIRTUAL_API void SetSecondaryName(OutputInfo& info, std::string_view utf8);

// The named formats: 625i50, 525i59.94, 720p50, 720p59.94, 1080i50, 1080i59.94,
// 1080p25, 1080p50, 1080p59.94, 1080p60, 2160p50, 2160p60 (case-insensitive).
// A usable video renderer named "Virtual output" and the preset.
KESTRUM_VIRTUAL_API std::optional<OutputEntry> Preset(std::string_view name);
KESTRUM_VIRTUAL_API std::vector<std::string> PresetNames();

// The list without configuration: 1080i50 and 720p59.94, usable, and a 1080i50
// entry named "Title mixer" that is not usable (state 0).
KESTRUM_VIRTUAL_API std::vector<OutputEntry> DefaultEntries();

// ---- Configuration ------------------------------------------------------------
// The syntax is described in outputs/virtual/README.md.

using outputs::ConfigIssue;
using outputs::GlobalOptions;
using outputs::ParsedConfig;

// Parses configuration text; never fails as a whole: bad entries are left
// out and described in `issues`. Reports nothing.
KESTRUM_VIRTUAL_API ParsedConfig ParseConfiguration(std::string_view text);

// ---- Settings -----------------------------------------------------------------

enum class ClockKind {
    kReal,     // a thread per output advances the position at the frame rate
    kStepped,  // the position moves only through OpenedOutput::Step and Jump
};

// Library-wide settings. Without overrides they come from the environment
// (KESTRUM_VIRTUAL_QUIET, KESTRUM_VIRTUAL_CAPTURE, KESTRUM_VIRTUAL_CAPTURE_FRAMES),
// then the configuration's "@" options, then these defaults.
struct Settings {
    ClockKind clock = ClockKind::kReal;
    std::uint32_t queueDepth = 32;              // frames BeginFrame accepts ahead of the position
    std::optional<std::uint64_t> startPosition;  // empty: 1000000 + 1000 x (serial mod 1000)
    bool quiet = false;                          // no summary on stderr when an output is released
    std::string captureDirectory;                // empty: no capture
    std::uint32_t captureFrames = 300;           // frames captured per output at most
};

// The settings that an output opened now would get.
KESTRUM_VIRTUAL_API Settings CurrentSettings();
// Overrides every setting (until Reset).
KESTRUM_VIRTUAL_API void SetSettings(const Settings& settings);
KESTRUM_VIRTUAL_API void SetClock(ClockKind clock);
KESTRUM_VIRTUAL_API void SetQuiet(bool quiet);

// Replaces the configured list for list objects created from now on (until
// Reset). Any record is handed out as it is.
KESTRUM_VIRTUAL_API void SetEntries(std::vector<OutputEntry> entries);
// The entries a list object created now would hold.
KESTRUM_VIRTUAL_API std::vector<OutputEntry> CurrentEntries();

// ---- Faults -------------------------------------------------------------------

enum class OpenFault {
    kNone,
    kFails,             // Open returns E_FAIL and no object
    kNoObject,          // Open returns S_OK and no object
    kNoVideoInterface,  // Open returns an object that offers only IUnknown
};

// Counts: the next N calls (N > 0) are affected, then the fault clears itself;
// a negative count affects every call until cleared; 0 affects none.
struct Faults {
    std::int64_t refuseBeginFrame = 0;
    HRESULT beginFrameRefusal = S_FALSE;  // what the refused BeginFrame calls return
    std::int64_t endFrameNotTaken = 0;    // EndFrame answers 1 and drops the frame

    // The call returns E_FAIL and leaves every out value untouched.
    bool failGetPosition = false;
    bool failGetVideoFormat = false;
    bool failQueryPixelFormat = false;
    bool failGetVbiFormat = false;
    bool failGetAudioFormat = false;
    bool failGetCount = false;
    std::vector<std::int32_t> failGetInfo;  // list indices whose GetInfo fails

    bool failCreate = false;     // the class factory's CreateInstance fails
    OpenFault open = OpenFault::kNone;
    bool withholdVbi = false;        // IVideoOutput gives no IVbiOutput
    bool withholdEvents = false;     // the list object gives no IOutputEvents
    bool withholdEventName = false;  // GetFrameEventName fails and gives null
    bool withholdEvent = false;      // GetFrameEventName names an event that does not exist
};

KESTRUM_VIRTUAL_API void SetFaults(const Faults& faults);
KESTRUM_VIRTUAL_API Faults CurrentFaults();  // with the counts that are left
KESTRUM_VIRTUAL_API void ClearFaults();

// ---- What an opened output saw ---------------------------------------------------

enum class Operation {
    kQueryPixelFormat,
    kBeginFrame,
    kPutVideoFrame,
    kPutVideoField,
    kPutAudio,
    kEndFrame,
    kGetPosition,
    kGetVideoFormat,
    kGetAudioFormat,
    kGetVbiFormat,
    kPutVbiLine,
};
KESTRUM_VIRTUAL_API const char* OperationName(Operation operation);

// One call on an opened output, with its arguments. Fields an operation does
// not have stay 0.
struct CallRecord {
    Operation operation = Operation::kGetPosition;
    std::uint64_t position = 0;  // BeginFrame: the argument; EndFrame: the open frame's;
                                 // GetPosition: the position it reported
    std::int64_t reserved = 0;   // BeginFrame's second argument, PutAudio's third
    std::int32_t size = 0;
    std::int32_t pitch = 0;
    std::int32_t format = 0;     // put calls' format; QueryPixelFormat: the first value it returned
    std::int32_t field = 0;
    std::int32_t line = 0;
    std::uint32_t channelMask = 0;
    HRESULT result = S_OK;
    std::uint64_t outputPosition = 0;  // the output's position when the call came
    // When the call came and how long it took up to its record (copies and
    // checks of a put included), on the monotonic clock of
    // platform/kernel/clock.h (MonotonicNowNs).
    std::int64_t timeNs = 0;
    std::int64_t durationNs = 0;
};

// One tick of an output's clock, real or stepped (a jump is one tick).
struct TickRecord {
    std::uint64_t position = 0;  // the position the tick moved to
    std::int64_t signalNs = 0;   // MonotonicNowNs just before the frame event was signalled
};

// Calls on the list object (the records are not opened outputs).
enum class ListOperation { kCreate, kGetCount, kGetInfo, kOpen, kGetFrameEventName };
struct ListCallRecord {
    ListOperation operation = ListOperation::kGetCount;
    std::int32_t index = 0;
    std::int32_t kind = 0;
    HRESULT result = S_OK;
};

struct Statistics {
    // Queue and clock.
    std::uint64_t framesPlayed = 0;     // ticks that found a committed frame
    std::uint64_t framesMissing = 0;    // ticks after the first played frame that found none
    std::uint64_t framesBeforeFirst = 0;  // ticks before the first played frame (the start-up gap)
    std::uint64_t framesCommitted = 0;  // EndFrame calls that returned 0
    std::uint64_t framesSkipped = 0;    // positions passed by a jump of the clock
    std::uint64_t framesDiscarded = 0;  // committed frames a jump passed over
    std::uint64_t refusals = 0;         // BeginFrame calls refused (the startup probe aside)
    std::uint64_t probes = 0;           // BeginFrame(0) refused as behind the position
    std::uint64_t rejectedPuts = 0;     // put calls that returned an error
    std::uint64_t lateCommits = 0;      // EndFrame 1: the output had passed the frame
    std::uint64_t notTaken = 0;         // EndFrame 1 by an injected fault
    std::uint64_t abandonedFrames = 0;  // BeginFrame accepted, then no EndFrame before the next BeginFrame
    std::uint64_t strayEndFrames = 0;   // EndFrame with no frame open

    // Pictures.
    std::uint64_t pictures = 0;              // pictures (frames or fields) played
    std::uint64_t pictureFaults = 0;         // unequal lines or pixels off the wipe layout
    std::uint64_t framesWithoutPicture = 0;  // played frames short of a frame or a field
    std::uint64_t wipeJumps = 0;             // edge not one further than the one before
    std::uint64_t fieldOrderFaults = 0;      // first field call not for the output's first field
    std::int32_t lastWipePosition = -1;      // of the last picture played

    // Audio.
    std::uint64_t audioSampleFrames = 0;
    std::uint64_t framesWithoutAudio = 0;
    std::uint64_t audioCountFaults = 0;  // sample frames neither floor nor ceil of rate / frame rate
    std::uint64_t toneBreaks = 0;        // a slice that is no 400 Hz tone or does not continue the last
    std::uint64_t tonePhaseSteps = 0;    // allowed once-a-second steps (rates not a multiple of 400)
    std::uint32_t minSampleFrames = 0;   // per played frame with audio
    std::uint32_t maxSampleFrames = 0;

    // Ancillary data.
    std::uint64_t packets = 0;                // packets found on played VBI lines
    std::uint64_t packetsValid = 0;           // with every check passed
    std::uint64_t vbiLinesWithoutPacket = 0;  // played VBI lines with no packet at their start

    // Capture.
    std::uint64_t captureFrames = 0;   // frames in the capture files (a dropped one as a repeat)
    std::uint64_t captureDropped = 0;  // frames the writer was too busy for: previous picture, silence
    bool captureFailed = false;        // a write failed and the capture stopped (reported on stderr)

    // No fault in the played signal and no put rejected (drops aside).
    bool SignalClean() const {
        return rejectedPuts == 0 && pictureFaults == 0 && framesWithoutPicture == 0 && wipeJumps == 0 &&
               fieldOrderFaults == 0 && audioCountFaults == 0 && toneBreaks == 0 && packets == packetsValid;
    }
};

// A keep-alive packet found on a VBI line, decoded and checked (the shared
// reader's record).
using AncPacketRecord = signal_readers::AncPacketRecord;

// One played frame, as the checks saw it.
struct PlayedFrame {
    std::uint64_t position = 0;
    std::int32_t format = 0;      // video format of the picture(s); 0 without
    // Progressive: wipe[0] is the frame's edge. Interlaced: wipe[f] is field f's.
    // -1: no picture; -2: a picture off the wipe layout.
    std::int32_t wipe[2] = {-1, -1};
    bool pictureOk = false;       // every picture present, lines equal, on the layout
    bool wipeContinues = false;   // one further than the last played picture
    std::uint32_t audioSampleFrames = 0;
    std::int32_t tonePhase = -1;  // sample index within the tone period at the slice's start
    bool toneOk = false;          // a tone, continuing the last slice
    std::uint32_t packets = 0;
};

class OutputCore;

// A handle to an opened output. It stays valid after the program releases
// the output (Released() then says so) and keeps what the output saw.
class KESTRUM_VIRTUAL_API OpenedOutput {
public:
    OpenedOutput();
    explicit OpenedOutput(std::shared_ptr<OutputCore> core);
    ~OpenedOutput();
    OpenedOutput(const OpenedOutput&);
    OpenedOutput& operator=(const OpenedOutput&);

    explicit operator bool() const { return core_ != nullptr; }

    std::int32_t ListIndex() const;
    std::uint64_t Serial() const;       // 1 for the first output opened in the process
    bool Released() const;              // the program has released its last reference
    OutputEntry Entry() const;
    std::u16string FrameEventName() const;  // empty when the entry offers no event
    std::uint64_t Position() const;

    // Advances the position by one per step: the frame queued for the new
    // position is played or counted missing, and the frame event is signalled.
    // Works with either clock (the real one keeps ticking as well).
    void Step(std::uint64_t frames = 1);
    // Moves the position ahead by `frames` at once, as a clock that jumped:
    // the positions in between are counted skipped, frames queued for them
    // are discarded, the new position plays as a tick would. One signal.
    void Jump(std::uint64_t frames);
    // Real clock: stops the position where it is, and restarts it from the
    // moment of Resume (no catching up).
    void PauseClock();
    void ResumeClock();

    Statistics Stats() const;
    std::vector<CallRecord> Calls() const;  // the last 65536 at most
    void ClearCalls();
    std::vector<TickRecord> Ticks() const;  // the last 65536 at most, oldest first
    std::vector<PlayedFrame> PlayedFrames() const;  // the last 8192 at most
    std::vector<AncPacketRecord> Packets() const;   // played ones, the last 4096 at most
    std::vector<std::uint64_t> QueuedPositions() const;  // committed and not yet played

private:
    std::shared_ptr<OutputCore> core_;
};

// Outputs opened in this process since the last Reset, most recent first (the
// last 16 at most).
KESTRUM_VIRTUAL_API std::vector<OpenedOutput> OpenedOutputs();
// The most recently opened output of a list index; empty when none.
KESTRUM_VIRTUAL_API OpenedOutput LatestOutput(std::int32_t listIndex);
KESTRUM_VIRTUAL_API OpenedOutput LatestOutput();

KESTRUM_VIRTUAL_API std::vector<ListCallRecord> ListCalls();
KESTRUM_VIRTUAL_API void ClearListCalls();

// Back to defaults: settings and entries from the environment again, real
// clock, no faults, no call logs, no remembered outputs. Outputs that are still
// open keep working until they are released.
KESTRUM_VIRTUAL_API void Reset();

}  // namespace kestrum::virtual_output
