/*
 * Connects the COM interfaces of an opened output to its core. The interface methods pass their
 * arguments unchanged to the core's method of the same name, inside Guarded, and return its
 * result, so frame state and argument checks do not belong here. A client fills a position by
 * calling BeginFrame, then the put methods, then EndFrame.
 */
#include "outputs/gstreamer/com/com_objects.h"

namespace kestrum::gst_output {

void* VideoOutputObject::InterfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IVideoOutput) return static_cast<IVideoOutput*>(this);
    // The same condition as OutputObjectPolicy::OffersVbi; without VBI the interface is refused
    // although the class implements its methods.
    if (iid == IID_IVbiOutput && core_->Entry().hasVbi) return static_cast<IVbiOutput*>(this);
    return nullptr;
}

HRESULT VideoOutputObject::QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) {
    return Guarded([&] { return core_->QueryPixelFormat(format, alternative); });
}
HRESULT VideoOutputObject::BeginFrame(std::uint64_t position, std::int64_t reserved) {
    return Guarded([&] { return core_->BeginFrame(position, reserved); });
}
HRESULT VideoOutputObject::PutVideoFrame(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                                         std::int32_t format) {
    return Guarded([&] { return core_->PutVideoFrame(data, sizeBytes, pitchBytes, format); });
}
// Takes one field per call, with half the lines of the frame: a 1080-line format needs 540 lines
// for field 0 and again for field 1.
HRESULT VideoOutputObject::PutVideoField(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                                         std::int32_t format, std::int32_t field) {
    return Guarded([&] { return core_->PutVideoField(data, sizeBytes, pitchBytes, format, field); });
}
// The mask has to cover all channels of the entry, for example 0xFF for 8 channels.
HRESULT VideoOutputObject::PutAudio(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t reserved,
                                    std::uint32_t channelMask) {
    return Guarded([&] { return core_->PutAudio(data, sizeBytes, reserved, channelMask); });
}
HRESULT VideoOutputObject::EndFrame() {
    return Guarded([&] { return core_->EndFrame(); });
}
HRESULT VideoOutputObject::GetPosition(std::uint64_t* position, std::int64_t* reserved) {
    return Guarded([&] { return core_->GetPosition(position, reserved); });
}
HRESULT VideoOutputObject::GetVideoFormat(VideoFormat* format) {
    return Guarded([&] { return core_->GetVideoFormat(format); });
}
HRESULT VideoOutputObject::GetAudioFormat(AudioFormat* format) {
    return Guarded([&] { return core_->GetAudioFormat(format); });
}
HRESULT VideoOutputObject::GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines,
                                        std::int32_t* field2Lines, std::int32_t* tenBit) {
    return Guarded([&] { return core_->GetVbiFormat(widthPixels, field1Lines, field2Lines, tenBit); });
}
// Lines count from 0 within their field, so a field with 20 VBI lines takes 0 to 19.
HRESULT VideoOutputObject::PutVbiLine(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t format,
                                      std::int32_t line, std::int32_t field) {
    return Guarded([&] { return core_->PutVbiLine(data, sizeBytes, format, line, field); });
}

}  // namespace kestrum::gst_output
