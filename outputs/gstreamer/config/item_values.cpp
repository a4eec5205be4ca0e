#include "outputs/gstreamer/config/item_values.h"

#include <charconv>

namespace kestrum::gst_output {

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

std::string BadValue(const std::string& key, const std::string& value) {
    return "a bad value in '" + key + "=" + value + "'";
}

}  // namespace kestrum::gst_output
