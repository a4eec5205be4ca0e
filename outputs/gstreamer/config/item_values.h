// Values of an entry's items and the library's options as they are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::gst_output {

// A decimal number with nothing around it.
bool ParseNumber(std::string_view text, std::uint32_t& value);
// What the item names as bad: "a bad value in 'key=value'".
std::string BadValue(const std::string& key, const std::string& value);

}  // namespace kestrum::gst_output
