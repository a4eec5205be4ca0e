#include "outputs/virtual/capture/y4m_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "outputs/common/format/frame_rate.h"

namespace kestrum::virtual_output {

void RateFraction(double frameRate, std::int64_t& numerator, std::int64_t& denominator) {
    const outputs::RateFraction fraction = outputs::FrameRateFraction(frameRate);
    numerator = fraction.numerator;
    denominator = fraction.denominator;
}

int Y4mWriter::WriteHeader(const Y4mFormat& format) {
    char header[160];
    const int length = std::snprintf(header, sizeof header, "YUV4MPEG2 W%d H%d F%lld:%lld I%c A1:1 %s\n",
                                     format.width, format.height, static_cast<long long>(format.rateNumerator),
                                     static_cast<long long>(format.rateDenominator), format.interlace,
                                     format.sixteenBit ? "C422p16" : "C422");
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof header) return EINVAL;
    headerBytes_ = static_cast<std::uint64_t>(length);
    return file_.Write(header, static_cast<std::size_t>(length));
}

int Y4mWriter::WriteFrame(const PlanarPicture& picture) {
    static constexpr char kFrameMark[] = "FRAME\n";
    if (const int error = file_.Write(kFrameMark, sizeof kFrameMark - 1)) return error;
    const auto& bytes = picture.Bytes();
    return file_.Write(bytes.data(), bytes.size());
}

void Y4mWriter::Close() {
    if (!file_.IsOpen()) return;
    if (!HasHeader())
        file_.Remove();
    else
        file_.Close();
}

}  // namespace kestrum::virtual_output
