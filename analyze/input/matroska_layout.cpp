#include "analyze/input/matroska_layout.h"

namespace kestrum::analyze {
namespace {

constexpr std::uint32_t kEbmlId = 0x1A45DFA3;
constexpr std::uint32_t kSegmentId = 0x18538067;

// An EBML variable-length number at `at`: its value, with or without the
// length marker; false past the end or for a length above 8 bytes.
bool Vint(std::span<const std::uint8_t> bytes, std::size_t& at, bool keepMarker, std::uint64_t& value, int& length) {
    if (at >= bytes.size() || bytes[at] == 0) return false;
    length = 1;
    while ((bytes[at] & (0x80 >> (length - 1))) == 0) ++length;
    if (at + static_cast<std::size_t>(length) > bytes.size()) return false;
    value = keepMarker ? bytes[at] : bytes[at] & (0xFFu >> length);
    for (int i = 1; i < length; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    at += static_cast<std::size_t>(length);
    return true;
}

}  // namespace

MatroskaEnd ReadMatroskaEnd(std::span<const std::uint8_t> head, std::uint64_t fileBytes, std::string& why) {
    std::size_t at = 0;
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    int length = 0;
    if (!Vint(head, at, true, id, length) || id != kEbmlId || !Vint(head, at, false, size, length) ||
        size > head.size() - at) {
        why = "no EBML header";
        return MatroskaEnd::kNotMatroska;
    }
    at += static_cast<std::size_t>(size);
    if (!Vint(head, at, true, id, length) || id != kSegmentId || !Vint(head, at, false, size, length)) {
        why = "no segment after the EBML header";
        return MatroskaEnd::kNotMatroska;
    }
    const std::uint64_t unknown = (std::uint64_t{1} << (7 * length)) - 1;  // all ones
    if (size == unknown) {
        why = "the file was not finished: its segment's size was never written, as when the writing pipeline "
              "stopped on an error; what it holds is judged, its end is missing";
        return MatroskaEnd::kUnfinished;
    }
    if (size > fileBytes || fileBytes - size < at) {
        why = "the file is cut short: " + std::to_string(fileBytes) + " bytes, its segment says " +
              std::to_string(at + size);
        return MatroskaEnd::kUnfinished;
    }
    return MatroskaEnd::kFinished;
}

}  // namespace kestrum::analyze
