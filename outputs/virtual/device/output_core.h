// One opened output: its position and clock, the queue of frames ahead of it,
// the frame being filled, what the checks saw and the logs of calls and
// ticks. The COM object (com/video_output.h) forwards every call here; the
// control API holds it by the same shared pointer.
//
// Locks: fillMutex_ serialises the caller's frame calls (BeginFrame, the puts,
// EndFrame) and guards the frame being filled, so a put's checks of its data
// run without holding the state; stateMutex_ guards everything the clock
// touches and is held only briefly. Order: fillMutex_, then stateMutex_, then
// the registry's own lock. The clock takes stateMutex_ alone and never waits
// for the caller; readers of the logs hold it only to copy a chunk of each.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outputs/virtual/capture/capture_session.h"
#include "outputs/virtual/clock/real_clock.h"
#include "outputs/virtual/clock/tick_target.h"
#include "outputs/virtual/device/record_log.h"
#include "outputs/common/queue/frame_queue.h"
#include "outputs/common/signal_readers/tone_reading.h"
#include "outputs/common/signal_readers/tone_sequence.h"
#include "outputs/common/signal_readers/wipe_sequence.h"
#include "outputs/virtual/queue/queued_frame.h"
#include "outputs/virtual/virtual_device.h"
#include "platform/kernel/event.h"

namespace kestrum::virtual_output {

// The signal readers this output judges what it plays by.
using signal_readers::ReadToneSlice;
using signal_readers::ToneReading;
using signal_readers::ToneSequence;
using signal_readers::ToneTable;
using signal_readers::ToneVerdict;
using signal_readers::WipeSequence;

// What an output takes from the settings when it is opened.
struct CoreSettings {
    ClockKind clock = ClockKind::kReal;
    std::uint32_t queueDepth = 32;
    std::uint64_t startPosition = 1000000;
    std::string captureDirectory;
    std::uint32_t captureFrames = 0;
};

class OutputCore final : public TickTarget {
public:
    static constexpr std::size_t kMaxCalls = 65536;
    static constexpr std::size_t kMaxTicks = 65536;
    static constexpr std::size_t kMaxPlayedFrames = 8192;
    static constexpr std::size_t kMaxPackets = 4096;

    OutputCore(const OutputEntry& entry, std::int32_t listIndex, std::uint64_t serial, const CoreSettings& settings);
    ~OutputCore();
    OutputCore(const OutputCore&) = delete;
    OutputCore& operator=(const OutputCore&) = delete;

    // Creates the frame event, starts the clock and the capture. False when
    // the clock could not start.
    bool Start();
    // The program has released the output: stops the clock and the capture,
    // closes the event and writes the summary (unless quiet). Idempotent.
    void Close(bool quiet);

    std::int32_t ListIndex() const { return listIndex_; }
    std::uint64_t Serial() const { return serial_; }
    const OutputEntry& Entry() const { return entry_; }
    const std::u16string& EventName() const { return eventName_; }
    bool Released() const;

    // IVideoOutput and IVbiOutput (outputs/common/com/output_core_contract.h),
    // the record queries included: each is logged and may be failed on purpose.
    HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative);
    HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved);
    HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format);
    HRESULT PutVideoField(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                          std::int32_t field);
    HRESULT PutAudio(const std::uint8_t* data, std::int32_t size, std::int32_t reserved, std::uint32_t channelMask);
    HRESULT EndFrame();
    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved);
    HRESULT GetVideoFormat(VideoFormat* format);
    HRESULT GetAudioFormat(AudioFormat* format);
    HRESULT GetVbiFormat(std::int32_t* width, std::int32_t* field1Lines, std::int32_t* field2Lines,
                         std::int32_t* tenBit);
    HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                       std::int32_t field);

    // The clock.
    void Tick() override;
    void Jump(std::uint64_t frames) override;
    void Step(std::uint64_t frames);
    void PauseClock();
    void ResumeClock();

    // What it saw.
    std::uint64_t Position() const;
    Statistics Stats() const;
    std::vector<CallRecord> Calls() const;
    void ClearCalls();
    std::vector<TickRecord> Ticks() const;
    std::vector<PlayedFrame> PlayedFrames() const;
    std::vector<AncPacketRecord> Packets() const;
    std::vector<std::uint64_t> QueuedPositions() const;

private:
    // Frame calls (fillMutex_ held).
    HRESULT CheckPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                         bool fieldCall, std::int32_t field) const;
    void TakePicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                     std::int32_t slot);
    // A whole frame (slot 0) or one field (slot = field); takes both locks itself.
    HRESULT PutPicture(Operation operation, const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                       std::int32_t format, bool fieldCall, std::int32_t field);
    HRESULT CheckAudio(const std::uint8_t* data, std::int32_t size, std::uint32_t channelMask) const;
    HRESULT CheckVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                         std::int32_t field) const;
    // The end of every put: records it under the state lock (taken here) and
    // counts it when refused.
    HRESULT LogPut(const CallRecord& call, HRESULT result, std::int64_t startNs);

    // The record queries: a copy of the entry's record unless a fault fails them.
    template <class Record>
    HRESULT QueryRecord(bool Faults::*fault, Operation operation, const Record& record, Record* out);

    // State (stateMutex_ held).
    // Records a call that came at `startNs` with its result; the record is
    // made at the end of the call, which is what its duration counts up to.
    // `call` brings the operation and its arguments.
    void Log(CallRecord call, HRESULT result, std::int64_t startNs);
    void TickLocked();
    void Play(QueuedFrame& frame);
    void PlayPictures(const QueuedFrame& frame, PlayedFrame& played);
    void PlayAudio(const QueuedFrame& frame, PlayedFrame& played);
    void OfferToCapture(QueuedFrame* frame);

    const OutputEntry entry_;
    const std::int32_t listIndex_;
    const std::uint64_t serial_;
    const CoreSettings settings_;
    const std::u16string eventName_;
    const ToneTable toneTable_;
    const double sampleFramesPerFrame_;

    std::mutex fillMutex_;
    bool frameOpen_ = false;
    bool copyForCapture_ = false;
    QueuedFrame filling_;

    mutable std::mutex stateMutex_;
    std::uint64_t position_;
    bool released_ = false;
    outputs::FrameQueue<QueuedFrame> queue_;
    Statistics stats_;
    WipeSequence wipeSequence_;
    ToneSequence toneSequence_;
    RecordLog<CallRecord, kMaxCalls> calls_;
    RecordLog<TickRecord, kMaxTicks> ticks_;
    RecordLog<PlayedFrame, kMaxPlayedFrames> played_;
    RecordLog<AncPacketRecord, kMaxPackets> packets_;
    UniqueHandle event_;
    std::shared_ptr<CaptureSession> capture_;

    std::unique_ptr<RealFrameClock> clock_;  // null with the stepped clock
};

}  // namespace kestrum::virtual_output
