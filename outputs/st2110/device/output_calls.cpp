// The caller's side of an opened output that differs from the other network
// output (outputs/common/queue/frame_calls.h has the rest): the pictures and
// VBI lines. The pictures are packed into pgroup rows as they are put, so the
// send thread only writes headers.
#include <cstring>

#include "outputs/common/format/format_math.h"
#include "outputs/common/queue/put_rules.h"
#include "outputs/common/rtp/anc_from_line.h"
#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/packet/pgroup_pack.h"

namespace kestrum::st2110 {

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

Statistics OutputCore::Stats() const {
    std::lock_guard lock(stateMutex_);
    Statistics s = stats_;
    s.packetsSent = video_.PacketsSent() + audio_.PacketsSent() + anc_.PacketsSent();
    s.sendErrors = video_.SendErrors() + audio_.SendErrors() + anc_.SendErrors();
    return s;
}

}  // namespace kestrum::st2110
