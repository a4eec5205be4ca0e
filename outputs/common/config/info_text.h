// Texts of an OutputInfo record: UTF-8 in, zero-terminated UTF-16 out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::outputs {

// Writes `utf8` into `room` units as UTF-16, cut at a whole character so that
// a terminating zero fits; the rest of the room is zeroed. Bytes that are not
// UTF-8 become U+FFFD.
void WriteUtf16Text(std::string_view utf8, char16_t* room, std::size_t roomUnits);

// `utf8` as UTF-16, whole; bytes that are not UTF-8 become U+FFFD.
std::u16string Utf16Text(std::string_view utf8);

}  // namespace kestrum::outputs
