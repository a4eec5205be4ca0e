// The caller's side of a frame where the network outputs keep it alike:
// BeginFrame, the put calls that only forward or copy, EndFrame and the
// position. The frame calls run under the core's fill lock (one at a time)
// and take its state lock only for the position, the queue and the counts.
// What a library does with a picture (PutPicture) and a VBI line
// (PutVbiLine) stays in its core.
//
// `Core` derives from FrameCalls<Core, Frame>, makes it a friend and has:
//   const OutputEntry entry_;
//   std::mutex fillMutex_;             Frame filling_;   bool frameOpen_;
//   mutable std::mutex stateMutex_;    std::uint64_t position_;
//   FrameQueue<Frame> queue_;          stats_ (abandonedFrames, probes,
//     refusals, rejectedPuts, lateCommits, strayEndFrames, framesCommitted);
//   HRESULT PutPicture(data, size, pitch, format, bool fieldCall, field)
//     called under the fill lock.
// `Frame` has `position`, Clear(position) for a new frame and
// ReturnBuffers() for what it must not keep once EndFrame is done with it.
#pragma once

#include <cstdint>
#include <mutex>

#include "outputs/common/queue/frame_queue.h"
#include "outputs/common/queue/put_rules.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

template <class Core, class Frame>
class FrameCalls {
public:
    HRESULT BeginFrame(std::uint64_t position, std::int64_t /*reserved*/) {
        Core& core = Self();
        std::lock_guard fill(core.fillMutex_);
        {
            std::lock_guard lock(core.stateMutex_);
            if (core.frameOpen_) {
                ++core.stats_.abandonedFrames;
                core.frameOpen_ = false;
            }
            // Behind means at or before the position: already played out.
            const Admission admission = core.queue_.Admit(position, core.position_);
            if (admission != Admission::kAccepted) {
                if (position == 0 && admission == Admission::kBehind)
                    ++core.stats_.probes;  // the program's start-up probe
                else
                    ++core.stats_.refusals;
                return S_FALSE;
            }
        }
        core.filling_.Clear(position);
        core.frameOpen_ = true;
        return S_OK;
    }

    HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format) {
        return Self().PutPicture(data, size, pitch, format, false, 0);
    }
    HRESULT PutVideoField(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                          std::int32_t field) {
        return Self().PutPicture(data, size, pitch, format, true, field);
    }

    HRESULT PutAudio(const std::uint8_t* data, std::int32_t size, std::int32_t /*reserved*/,
                     std::uint32_t channelMask) {
        Core& core = Self();
        std::lock_guard fill(core.fillMutex_);
        const HRESULT result = CheckAudio(core.entry_, core.frameOpen_, data, size, channelMask);
        if (FAILED(result)) return CountPut(result);
        if (size > 0) core.filling_.audio.insert(core.filling_.audio.end(), data, data + size);
        return S_OK;
    }

    HRESULT EndFrame() {
        Core& core = Self();
        std::lock_guard fill(core.fillMutex_);
        const bool wasOpen = core.frameOpen_;
        core.frameOpen_ = false;
        std::lock_guard lock(core.stateMutex_);
        if (!wasOpen) {
            ++core.stats_.strayEndFrames;
            return E_UNEXPECTED;
        }
        if (core.filling_.position <= core.position_) {
            ++core.stats_.lateCommits;  // its time to be played out came while it was filled
            core.filling_.ReturnBuffers();
            return S_FALSE;
        }
        core.queue_.Commit(core.filling_);  // filling_ gets the slot's old frame back
        core.filling_.ReturnBuffers();
        ++core.stats_.framesCommitted;
        return S_OK;
    }

    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) {
        if (!position) return E_POINTER;
        Core& core = Self();
        std::lock_guard lock(core.stateMutex_);
        *position = core.position_;
        if (reserved) *reserved = 0;
        return S_OK;
    }
    std::uint64_t Position() const {
        const Core& core = static_cast<const Core&>(*this);
        std::lock_guard lock(core.stateMutex_);
        return core.position_;
    }

protected:
    FrameCalls() = default;
    ~FrameCalls() = default;

    // `result`, counted as a rejected put when it is an error.
    HRESULT CountPut(HRESULT result) {
        if (FAILED(result)) {
            Core& core = Self();
            std::lock_guard lock(core.stateMutex_);
            ++core.stats_.rejectedPuts;
        }
        return result;
    }

private:
    Core& Self() { return static_cast<Core&>(*this); }
};

}  // namespace kestrum::outputs
