// The caller's side of an opened output: the frame calls and the format
// queries. The pictures are packed into pgroup rows as they are put, so the
// send thread only writes headers.
#include <cstring>

#include "outputs/common/format/format_math.h"
#include "outputs/common/queue/put_rules.h"
#include "outputs/common/rtp/anc_from_line.h"
#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/packet/pgroup_pack.h"

namespace kestrum::st2110 {

HRESULT OutputCore::QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) {
    if (!format || !alternative) return E_POINTER;
    *format = entry_.offers16Bit ? kVideoFormat16Bit : kVideoFormat8Bit422;
    return S_OK;
}

HRESULT OutputCore::BeginFrame(std::uint64_t position, std::int64_t /*reserved*/) {
    std::lock_guard fill(fillMutex_);
    {
        std::lock_guard lock(stateMutex_);
        if (frameOpen_) {
            ++stats_.abandonedFrames;
            frameOpen_ = false;
        }
        // The frame at the position is being sent; any later one may be filled.
        const outputs::Admission admission = queue_.Admit(position, position_);
        if (admission != outputs::Admission::kAccepted) {
            if (position == 0 && admission == outputs::Admission::kBehind) ++stats_.probes;
            else ++stats_.refusals;
            return S_FALSE;
        }
    }
    filling_.Clear(position);
    frameOpen_ = true;
    return S_OK;
}

HRESULT OutputCore::CountPut(HRESULT result) {
    if (FAILED(result)) {
        std::lock_guard lock(stateMutex_);
        ++stats_.rejectedPuts;
    }
    return result;
}

HRESULT OutputCore::PutPicture(const std::uint8_t* data, std::int32_t size, std::int32_t pitch, std::int32_t format,
                               bool fieldCall, std::int32_t field) {
    std::lock_guard fill(fillMutex_);
    const HRESULT result = outputs::CheckPicture(entry_, frameOpen_, data, size, pitch, format, fieldCall, field);
    if (FAILED(result)) return CountPut(result);
    const std::int32_t slot = fieldCall ? field : 0;
    const VideoPictureShape& shape = pictures_[slot].shape;
    std::vector<std::uint8_t>& out = filling_.pictures[slot];
    out.resize(RowBytes(shape) * shape.rows);
    PackPgroupRows(data, static_cast<std::size_t>(pitch), shape.rows, format, shape.width, shape.depth, out.data());
    filling_.has[slot] = true;
    return S_OK;
}

HRESULT OutputCore::PutVideoFrame(const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                                  std::int32_t format) {
    return PutPicture(data, size, pitch, format, false, 0);
}

HRESULT OutputCore::PutVideoField(const std::uint8_t* data, std::int32_t size, std::int32_t pitch,
                                  std::int32_t format, std::int32_t field) {
    return PutPicture(data, size, pitch, format, true, field);
}

HRESULT OutputCore::PutAudio(const std::uint8_t* data, std::int32_t size, std::int32_t /*reserved*/,
                             std::uint32_t channelMask) {
    std::lock_guard fill(fillMutex_);
    const HRESULT result = outputs::CheckAudio(entry_, frameOpen_, data, size, channelMask);
    if (FAILED(result)) return CountPut(result);
    if (size > 0) filling_.audio.insert(filling_.audio.end(), data, data + size);
    return S_OK;
}

HRESULT OutputCore::PutVbiLine(const std::uint8_t* data, std::int32_t size, std::int32_t format, std::int32_t line,
                               std::int32_t field) {
    std::lock_guard fill(fillMutex_);
    const HRESULT result = outputs::CheckVbiLine(entry_, frameOpen_, data, size, format, line, field);
    if (FAILED(result)) return CountPut(result);
    // A line without a whole packet sends nothing.
    const std::int32_t slot = outputs::IsProgressive(entry_.video) ? 0 : field;
    rtp::AncPacketOnWire packet;
    if (!rtp::AncPacketFromLine(entry_.video, data, static_cast<std::size_t>(size), format, line, slot, packet))
        return S_OK;
    filling_.anc[slot].push_back(std::move(packet));
    return S_OK;
}

HRESULT OutputCore::EndFrame() {
    std::lock_guard fill(fillMutex_);
    const bool wasOpen = frameOpen_;
    frameOpen_ = false;
    std::lock_guard lock(stateMutex_);
    if (!wasOpen) {
        ++stats_.strayEndFrames;
        return E_UNEXPECTED;
    }
    if (filling_.position <= position_) {
        ++stats_.lateCommits;  // its sending began while it was filled
        return S_FALSE;
    }
    queue_.Commit(filling_);  // filling_ gets the slot's old buffers back for reuse
    ++stats_.framesCommitted;
    return S_OK;
}

HRESULT OutputCore::GetPosition(std::uint64_t* position, std::int64_t* reserved) {
    if (!position) return E_POINTER;
    std::lock_guard lock(stateMutex_);
    *position = position_;
    if (reserved) *reserved = 0;
    return S_OK;
}

HRESULT OutputCore::GetVideoFormat(VideoFormat* format) {
    if (!format) return E_POINTER;
    *format = entry_.video;
    return S_OK;
}

HRESULT OutputCore::GetAudioFormat(AudioFormat* format) {
    if (!format) return E_POINTER;
    *format = entry_.audio;
    return S_OK;
}

HRESULT OutputCore::GetVbiFormat(std::int32_t* width, std::int32_t* field1Lines, std::int32_t* field2Lines,
                                 std::int32_t* tenBit) {
    if (!width || !field1Lines || !field2Lines || !tenBit) return E_POINTER;
    if (entry_.vbiWidth) *width = *entry_.vbiWidth;
    *field1Lines = entry_.vbiLinesField1;
    *field2Lines = entry_.vbiLinesField2;
    *tenBit = entry_.vbiTenBit;
    return S_OK;
}

std::uint64_t OutputCore::Position() const {
    std::lock_guard lock(stateMutex_);
    return position_;
}

Statistics OutputCore::Stats() const {
    std::lock_guard lock(stateMutex_);
    Statistics s = stats_;
    s.packetsSent = video_.PacketsSent() + audio_.PacketsSent() + anc_.PacketsSent();
    s.sendErrors = video_.SendErrors() + audio_.SendErrors() + anc_.SendErrors();
    return s;
}

}  // namespace kestrum::st2110
