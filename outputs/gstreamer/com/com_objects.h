// The component objects of the library: the list created for
// CLSID_OutputLibrary (IOutputList, IOutputEvents) and the output object that
// IOutputList::Open returns (IVideoOutput, IVbiOutput when the entry has VBI).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "outputs/gstreamer/device/output_core.h"
#include "outputs/common/com/ref_count.h"
#include "playout/output_library.h"

namespace kestrum::gst_output {

using outputs::Guarded;
using outputs::RefCounted;

class OutputListObject final : public RefCounted<OutputListObject, IOutputList, IOutputEvents> {
public:
    OutputListObject(std::vector<outputs::OutputEntry> entries, LibrarySettings settings, std::string settingsFault);

    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT GetCount(std::int32_t* count) override;
    // Builds and starts the entry's pipeline; when that fails, says why in
    // one line on stderr and returns E_FAIL.
    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override;
    HRESULT GetInfo(std::int32_t index, OutputInfo* info) override;
    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override;

private:
    friend RefCounted;
    ~OutputListObject() = default;
    void* InterfaceFor(REFIID iid);
    bool InRange(std::int32_t index) const;

    const std::vector<outputs::OutputEntry> entries_;
    const LibrarySettings settings_;
    const std::string settingsFault_;
    std::mutex mutex_;
    std::map<std::int32_t, std::shared_ptr<OutputCore>> latest_;
};

class VideoOutputObject final : public RefCounted<VideoOutputObject, IVideoOutput, IVbiOutput> {
public:
    explicit VideoOutputObject(std::shared_ptr<OutputCore> core) : core_(std::move(core)) {}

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
    ~VideoOutputObject() { core_->Close(); }
    void* InterfaceFor(REFIID iid);

    std::shared_ptr<OutputCore> core_;
};

}  // namespace kestrum::gst_output
