// The caller's side of an opened output: formats, the frame calls and the
// checks of every put against the output's formats.
#include <algorithm>
#include <cstring>

#include "outputs/common/com/output_core_contract.h"
#include "outputs/common/format/format_math.h"
#include "outputs/common/queue/put_rules.h"
#include "outputs/common/signal_readers/anc_decoder.h"
#include "outputs/common/signal_readers/wipe_reading.h"
#include "outputs/virtual/device/fault_points.h"
#include "outputs/virtual/device/output_core.h"
#include "platform/kernel/clock.h"

namespace kestrum::virtual_output {

using outputs::Admission;
using outputs::IsHd;
using outputs::LinesPerPicture;
using outputs::SampleFrameBytes;
using signal_readers::DecodeVbiLine;
using signal_readers::ReadWipePicture;

HRESULT OutputCore::QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) {
    const std::int64_t startNs = MonotonicNowNs();
    HRESULT result = S_OK;
    if (FaultOn(&Faults::failQueryPixelFormat))
        result = E_FAIL;
    else
        result = outputs::AnswerPixelFormat(entry_, format, alternative);
    std::lock_guard lock(stateMutex_);
    Log({.operation = Operation::kQueryPixelFormat, .format = SUCCEEDED(result) ? *format : 0}, result, startNs);
    return result;
}

HRESULT OutputCore::BeginFrame(std::uint64_t position, std::int64_t reserved) {
    const std::int64_t startNs = MonotonicNowNs();
    std::lock_guard fill(fillMutex_);
    bool wantCopies = false;
    {
        std::lock_guard lock(stateMutex_);
        if (frameOpen_) {
            ++stats_.abandonedFrames;
            frameOpen_ = false;
        }
        HRESULT result = S_OK;
        const Admission admission = queue_.Admit(position, position_);
        if (admission != Admission::kAccepted) {
            result = S_FALSE;
            // The program's startup probe asks for position 0, which is
            // always behind: not a fault of the playout.
            if (position == 0 && admission == Admission::kBehind)
                ++stats_.probes;
            else
                ++stats_.refusals;
        } else if (TakeFault(&Faults::refuseBeginFrame)) {
            const HRESULT injected = FaultSetting(&Faults::beginFrameRefusal);
            result = injected == S_OK ? S_FALSE : injected;
            ++stats_.refusals;
        }
        wantCopies = result == S_OK && capture_ && capture_->Wants();
        Log({.operation = Operation::kBeginFrame, .position = position, .reserved = reserved}, result, startNs);
        if (result != S_OK) return result;
    }
    filling_.Clear(position);
    frameOpen_ = true;
    copyForCapture_ = wantCopies;
    return S_OK;
}

HRESULT OutputCore::CheckPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                                 std::int32_t format, bool fieldCall, std::int32_t field) const {
    return outputs::CheckPicture(entry_, frameOpen_, data, size, pitch, format, fieldCall, field);
}

void OutputCore::TakePicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                             std::int32_t slot) {
    TakenPicture& picture = filling_.pictures[slot];
    picture.present = true;
    picture.format = format;
    if (size > 0) {
        picture.wipe = ReadWipePicture(data, entry_.video.width, LinesPerPicture(entry_.video), pitch, format);
    } else {
        picture.wipe = {};
        picture.wipe.linesEqual = picture.wipe.layoutOk = true;
    }
    if (copyForCapture_ && size > 0)
        picture.pixels.assign(data, data + size);
    else
        picture.pixels.clear();
}

HRESULT OutputCore::PutPicture(Operation operation, const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                               std::int32_t format, bool fieldCall, std::int32_t field) {
    const std::int64_t startNs = MonotonicNowNs();
    std::lock_guard fill(fillMutex_);
    const HRESULT result = CheckPicture(data, size, pitch, format, fieldCall, field);
    if (SUCCEEDED(result)) {
        TakePicture(data, size, pitch, format, field);
        if (fieldCall && filling_.firstFieldSent < 0) filling_.firstFieldSent = field;
    }
    return LogPut({.operation = operation, .size = size, .pitch = pitch, .format = format, .field = field}, result,
                  startNs);
}

HRESULT OutputCore::PutVideoFrame(const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                                  std::int32_t format) {
    return PutPicture(Operation::kPutVideoFrame, data, size, pitch, format, false, 0);
}

HRESULT OutputCore::PutVideoField(const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                                  std::int32_t format, std::int32_t field) {
    return PutPicture(Operation::kPutVideoField, data, size, pitch, format, true, field);
}

HRESULT OutputCore::CheckAudio(const std::uint8_t* data, std::int32_t size, std::uint32_t channelMask) const {
    return outputs::CheckAudio(entry_, frameOpen_, data, size, channelMask);
}

HRESULT OutputCore::PutAudio(const std::uint8_t* data, std::int32_t size, std::int32_t reserved,
                             std::uint32_t channelMask) {
    const std::int64_t startNs = MonotonicNowNs();
    std::lock_guard fill(fillMutex_);
    const HRESULT result = CheckAudio(data, size, channelMask);
    if (SUCCEEDED(result)) {
        const std::uint64_t sampleFrames =
            size > 0 ? static_cast<std::uint64_t>(size / SampleFrameBytes(entry_.audio.channels)) : 0;
        if (sampleFrames > 0) ReadToneSlice(toneTable_, data, sampleFrames, entry_.audio.channels, filling_.tone);
        ++filling_.audioPuts;
        if (copyForCapture_ && size > 0) filling_.audio.insert(filling_.audio.end(), data, data + size);
    }
    return LogPut({.operation = Operation::kPutAudio, .reserved = reserved, .size = size, .channelMask = channelMask},
                  result, startNs);
}

HRESULT OutputCore::CheckVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format,
                                 std::int32_t line, std::int32_t field) const {
    return outputs::CheckVbiLine(entry_, frameOpen_, data, size, format, line, field);
}

HRESULT OutputCore::PutVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                               std::int32_t field) {
    const std::int64_t startNs = MonotonicNowNs();
    std::lock_guard fill(fillMutex_);
    const HRESULT result = CheckVbiLine(data, size, format, line, field);
    if (SUCCEEDED(result)) {
        auto packet = DecodeVbiLine(data, static_cast<std::size_t>(size), format, IsHd(entry_.video), field, line);
        if (packet)
            filling_.packets.push_back(*packet);
        else
            ++filling_.vbiLinesWithoutPacket;
    }
    return LogPut({.operation = Operation::kPutVbiLine, .size = size, .format = format, .field = field, .line = line},
                  result, startNs);
}

HRESULT OutputCore::EndFrame() {
    const std::int64_t startNs = MonotonicNowNs();
    std::lock_guard fill(fillMutex_);
    const bool wasOpen = frameOpen_;
    frameOpen_ = false;
    const std::uint64_t framePosition = wasOpen ? filling_.position : 0;
    std::lock_guard lock(stateMutex_);
    HRESULT result = S_OK;
    if (!wasOpen) {
        result = E_UNEXPECTED;
        ++stats_.strayEndFrames;
    } else if (framePosition <= position_) {
        result = S_FALSE;  // the output passed the frame while it was filled
        ++stats_.lateCommits;
    } else if (TakeFault(&Faults::endFrameNotTaken)) {
        result = S_FALSE;
        ++stats_.notTaken;
    } else {
        queue_.Commit(filling_);
        ++stats_.framesCommitted;
    }
    Log({.operation = Operation::kEndFrame, .position = framePosition}, result, startNs);
    return result;
}

HRESULT OutputCore::GetPosition(std::uint64_t* position, std::int64_t* reserved) {
    const std::int64_t startNs = MonotonicNowNs();
    HRESULT result = S_OK;
    const bool fails = FaultOn(&Faults::failGetPosition);
    std::lock_guard lock(stateMutex_);
    if (fails) {
        result = E_FAIL;
    } else if (!position) {
        result = E_POINTER;
    } else {
        *position = position_;
        if (reserved) *reserved = 0;
    }
    Log({.operation = Operation::kGetPosition, .position = SUCCEEDED(result) ? position_ : 0}, result, startNs);
    return result;
}

template <class Record>
HRESULT OutputCore::QueryRecord(bool Faults::*fault, Operation operation, const Record& record, Record* out) {
    const std::int64_t startNs = MonotonicNowNs();
    HRESULT result = S_OK;
    if (FaultOn(fault))
        result = E_FAIL;
    else
        result = outputs::AnswerRecord(record, out);
    std::lock_guard lock(stateMutex_);
    Log({.operation = operation}, result, startNs);
    return result;
}

HRESULT OutputCore::GetVideoFormat(VideoFormat* format) {
    return QueryRecord(&Faults::failGetVideoFormat, Operation::kGetVideoFormat, entry_.video, format);
}

HRESULT OutputCore::GetAudioFormat(AudioFormat* format) {
    return QueryRecord(&Faults::failGetAudioFormat, Operation::kGetAudioFormat, entry_.audio, format);
}

HRESULT OutputCore::GetVbiFormat(std::int32_t* width, std::int32_t* field1Lines, std::int32_t* field2Lines,
                                 std::int32_t* tenBit) {
    const std::int64_t startNs = MonotonicNowNs();
    HRESULT result = S_OK;
    if (FaultOn(&Faults::failGetVbiFormat))
        result = E_FAIL;
    else
        result = outputs::AnswerVbiFormat(entry_, width, field1Lines, field2Lines, tenBit);
    std::lock_guard lock(stateMutex_);
    Log({.operation = Operation::kGetVbiFormat}, result, startNs);
    return result;
}

void OutputCore::Log(CallRecord call, HRESULT result, std::int64_t startNs) {
    call.result = result;
    call.outputPosition = position_;
    call.timeNs = startNs;
    call.durationNs = MonotonicNowNs() - startNs;
    calls_.Append(call);
}

HRESULT OutputCore::LogPut(const CallRecord& call, HRESULT result, std::int64_t startNs) {
    std::lock_guard lock(stateMutex_);
    Log(call, result, startNs);
    if (FAILED(result)) ++stats_.rejectedPuts;
    return result;
}

}  // namespace kestrum::virtual_output
