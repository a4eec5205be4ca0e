#include "outputs/common/config/info_text.h"

#include <cstdint>

#include "outputs/common/config/output_entry.h"

namespace kestrum::outputs {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `text[at]` and moves `at` past it.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size()) return kReplacement;
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        value = (value << 6) | (next & 0x3F);
        ++at;
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
    return value;
}

}  // namespace

void WriteUtf16Text(std::string_view utf8, char16_t* room, std::size_t roomUnits) {
    if (roomUnits == 0) return;
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, at);
        const std::size_t units = c >= 0x10000 ? 2 : 1;
        if (written + units + 1 > roomUnits) break;
        if (units == 2) {
            const char32_t v = c - 0x10000;
            room[written++] = static_cast<char16_t>(0xD800 + (v >> 10));
            room[written++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            room[written++] = static_cast<char16_t>(c);
        }
    }
    for (std::size_t i = written; i < roomUnits; ++i) room[i] = 0;
}

std::u16string Utf16Text(std::string_view utf8) {
    // A UTF-8 byte never gives more than one unit, and a zero is added.
    std::u16string text(utf8.size() + 1, u'\0');
    WriteUtf16Text(utf8, text.data(), text.size());
    text.resize(text.find(u'\0'));
    return text;
}

void SetPrimaryName(OutputInfo& info, std::string_view utf8) {
    WriteUtf16Text(utf8, info.primaryName, kOutputInfoPrimaryUnits);
}

void SetSecondaryName(OutputInfo& info, std::string_view utf8) {
    WriteUtf16Text(utf8, info.secondaryName, kOutputInfoSecondaryUnits);
}

}  // namespace kestrum::outputs
