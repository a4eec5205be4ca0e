#include "outputs/virtual/capture/y4m_writer.h"

#include <cmath>
#include <numeric>

namespace kestrum::virtual_output {

void RateFraction(double frameRate, std::int64_t& numerator, std::int64_t& denominator) {
    for (const std::int64_t candidate : {std::int64_t{1}, std::int64_t{1001}}) {
        const double scaled = frameRate * static_cast<double>(candidate);
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) < 1e-6 * candidate) {
            numerator = static_cast<std::int64_t>(whole);
            denominator = candidate;
            return;
        }
    }
    numerator = std::llround(frameRate * 1000.0);
    denominator = 1000;
    const std::int64_t common = std::gcd(numerator, denominator);
    if (common > 1) numerator /= common, denominator /= common;
}

bool Y4mWriter::Open(const std::string& path, const Y4mFormat& format) {
    file_ = OpenForWriting(path);
    if (!file_) return false;
    std::fprintf(file_.get(), "YUV4MPEG2 W%d H%d F%lld:%lld I%c A1:1 %s\n", format.width, format.height,
                 static_cast<long long>(format.rateNumerator), static_cast<long long>(format.rateDenominator),
                 format.interlace, format.sixteenBit ? "C422p16" : "C422");
    return std::ferror(file_.get()) == 0;
}

bool Y4mWriter::WriteFrame(const PlanarPicture& picture) {
    if (!file_) return false;
    std::fputs("FRAME\n", file_.get());
    const auto& bytes = picture.Bytes();
    return std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
}

}  // namespace kestrum::virtual_output
