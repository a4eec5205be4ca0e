// The object IOutputList::Open returns: IVideoOutput, and IVbiOutput when the
// entry has VBI lines. It forwards to the output's core and closes the core
// when the last reference goes.
#pragma once

#include <memory>

#include "outputs/common/com/ref_count.h"
#include "outputs/virtual/device/output_core.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output {

using outputs::Guarded;
using outputs::RefCounted;

class VideoOutputObject final : public RefCounted<VideoOutputObject, IVideoOutput, IVbiOutput> {
public:
    explicit VideoOutputObject(std::shared_ptr<OutputCore> core);

    HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) override;
    HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved) override;
    HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format) override;
    HRESULT PutVideoField(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format, std::int32_t field) override;
    HRESULT PutAudio(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t reserved,
                     std::uint32_t channelMask) override;
    HRESULT EndFrame() override;
    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) override;
    HRESULT GetVideoFormat(VideoFormat* format) override;
    HRESULT GetAudioFormat(AudioFormat* format) override;

    HRESULT GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines, std::int32_t* field2Lines,
                         std::int32_t* tenBit) override;
    HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t format, std::int32_t line,
                       std::int32_t field) override;

private:
    friend RefCounted;
    ~VideoOutputObject();  // closes the core
    void* InterfaceFor(REFIID iid);

    std::shared_ptr<OutputCore> core_;
};

// What Open returns when a test asks for an object without IVideoOutput.
class PlainObject final : public RefCounted<PlainObject, IUnknown> {
private:
    friend RefCounted;
    ~PlainObject() = default;
    void* InterfaceFor(REFIID iid) { return iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr; }
};

}  // namespace kestrum::virtual_output
