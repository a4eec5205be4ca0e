#include "outputs/gstreamer/config/item_values.h"

#include <charconv>

namespace kestrum::gst_output {

bool ParseNumber(std::string_view text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    std::uint32_t value = 0;
    if (!ParseNumber(text, value) || value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::string BadValue(const std::string& key, const std::string& value) {
    return "a bad value in '" + key + "=" + value + "'";
}

}  // namespace kestrum::gst_output
