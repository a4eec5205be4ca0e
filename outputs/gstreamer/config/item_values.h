// Values of an entry's items as the sink kinds read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::gst_output {

// A decimal number with nothing around it.
bool ParseNumber(std::string_view text, std::uint32_t& value);
// 1 to 65535.
bool ParsePort(std::string_view text, std::uint16_t& port);
// What the item names as bad: "a bad value in 'key=value'".
std::string BadValue(const std::string& key, const std::string& value);

}  // namespace kestrum::gst_output
