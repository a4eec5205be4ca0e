/*
 * Builds the operator's texts as UTF-16 strings. Names from an output record are measured within
 * their fixed room and joined; numbers are formatted into a small char buffer and then widened.
 */
#include "playout/operator_text.h"

#include <cstdio>
#include <string_view>

namespace kestrum::playout {

namespace {

std::u16string_view BoundedText(const char16_t* text, std::size_t room) {
    std::size_t length = 0;
    while (length < room && text[length] != u'\0') ++length;
    // A view into the caller's array, not a copy, so it must not outlive that array.
    return {text, length};
}

// The formats below produce ASCII only.
std::u16string WidenAscii(const char* text, int length) {
    std::u16string wide;
    if (length <= 0) return wide;
    wide.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return wide;
}

}  // namespace

std::u16string OutputLineText(const OutputInfo& info) {
    std::u16string line(BoundedText(info.primaryName, kOutputInfoPrimaryUnits));
    line += u' ';
    line += BoundedText(info.secondaryName, kOutputInfoSecondaryUnits);
    return line;
}

std::u16string DelayLabelText(std::int32_t delayFrames) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "(%d frames)", delayFrames);
    return WidenAscii(text, length);
}

std::u16string StatusText(std::int32_t dropCount, std::int32_t warningCount) {
    // Two 11-character numbers give 57 characters, which fit. WidenAscii reads as many characters
    // as snprintf reports, and after a truncation that count would run past the buffer.
    char text[80];
    const int length =
        std::snprintf(text, sizeof text, "Drop %d frames, Warning about %d frames", dropCount, warningCount);
    return WidenAscii(text, length);
}

}  // namespace kestrum::playout
