// The object IOutputList::Open returns: IVideoOutput, and IVbiOutput when the
// entry has VBI lines. Every method forwards to the output's core under the
// exception guard (the record queries are answered from the core's entry
// when the core has none of its own); the core is closed when the last
// reference goes.
#pragma once

#include <memory>

#include "outputs/common/com/output_core_contract.h"
#include "outputs/common/com/ref_count.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

// `Core` carries the calls of both interfaces (output_core_contract.h).
// `Policy` says what differs between libraries:
//   static bool OffersVbi(const Core&);  // may IVbiOutput be handed out
//   static void Close(Core&) noexcept;   // the program released the output
template <OutputCoreCalls Core, class Policy>
    requires OutputObjectPolicy<Policy, Core>
class VideoOutputObject final : public RefCounted<VideoOutputObject<Core, Policy>, IVideoOutput, IVbiOutput> {
public:
    explicit VideoOutputObject(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) override {
        return Guarded([&] {
            if constexpr (AnswersPixelFormat<Core>)
                return core_->QueryPixelFormat(format, alternative);
            else
                return AnswerPixelFormat(core_->Entry(), format, alternative);
        });
    }
    HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved) override {
        return Guarded([&] { return core_->BeginFrame(position, reserved); });
    }
    HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format) override {
        return Guarded([&] { return core_->PutVideoFrame(data, sizeBytes, pitchBytes, format); });
    }
    HRESULT PutVideoField(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format, std::int32_t field) override {
        return Guarded([&] { return core_->PutVideoField(data, sizeBytes, pitchBytes, format, field); });
    }
    HRESULT PutAudio(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t reserved,
                     std::uint32_t channelMask) override {
        return Guarded([&] { return core_->PutAudio(data, sizeBytes, reserved, channelMask); });
    }
    HRESULT EndFrame() override {
        return Guarded([&] { return core_->EndFrame(); });
    }
    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) override {
        return Guarded([&] { return core_->GetPosition(position, reserved); });
    }
    HRESULT GetVideoFormat(VideoFormat* format) override {
        return Guarded([&] {
            if constexpr (AnswersVideoFormat<Core>)
                return core_->GetVideoFormat(format);
            else
                return AnswerRecord(core_->Entry().video, format);
        });
    }
    HRESULT GetAudioFormat(AudioFormat* format) override {
        return Guarded([&] {
            if constexpr (AnswersAudioFormat<Core>)
                return core_->GetAudioFormat(format);
            else
                return AnswerRecord(core_->Entry().audio, format);
        });
    }
    HRESULT GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines, std::int32_t* field2Lines,
                         std::int32_t* tenBit) override {
        return Guarded([&] {
            if constexpr (AnswersVbiFormat<Core>)
                return core_->GetVbiFormat(widthPixels, field1Lines, field2Lines, tenBit);
            else
                return AnswerVbiFormat(core_->Entry(), widthPixels, field1Lines, field2Lines, tenBit);
        });
    }
    HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t format, std::int32_t line,
                       std::int32_t field) override {
        return Guarded([&] { return core_->PutVbiLine(data, sizeBytes, format, line, field); });
    }

private:
    using Base = RefCounted<VideoOutputObject<Core, Policy>, IVideoOutput, IVbiOutput>;
    friend Base;
    ~VideoOutputObject() { Policy::Close(*core_); }

    void* InterfaceFor(REFIID iid) {
        if (iid == IID_IUnknown || iid == IID_IVideoOutput) return static_cast<IVideoOutput*>(this);
        if (iid == IID_IVbiOutput && Policy::OffersVbi(*core_)) return static_cast<IVbiOutput*>(this);
        return nullptr;
    }

    std::shared_ptr<Core> core_;
};

// The policy of a library whose output offers IVbiOutput when its entry has
// VBI lines and whose core ends with Close().
template <class Core>
struct EntryVbiPolicy {
    static bool OffersVbi(const Core& core) { return core.Entry().hasVbi; }
    static void Close(Core& core) noexcept { core.Close(); }
};

}  // namespace kestrum::outputs
