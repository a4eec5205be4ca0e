// The runtime's counted strings: a 4-byte byte count, then the UTF-16 text and
// a terminating zero. The pointer handed out points at the text.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/com.h"

namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

// The largest length whose byte count still fits the 32-bit prefix.
constexpr std::uint32_t kMaxLength = (std::numeric_limits<std::uint32_t>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR);

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefixBytes; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
    if (length > kMaxLength) return nullptr;
    const std::size_t textBytes = std::size_t{length} * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefixBytes + textBytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto byteCount = static_cast<std::uint32_t>(textBytes);
    std::memcpy(block, &byteCount, kPrefixBytes);
    auto* result = reinterpret_cast<BSTR>(block + kPrefixBytes);
    if (text)
        std::memcpy(result, text, textBytes);
    else
        std::memset(result, 0, textBytes);
    result[length] = u'\0';
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    std::size_t length = 0;
    while (text[length] != u'\0') ++length;
    if (length > kMaxLength) return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(length));
}

std::uint32_t SysStringLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t byteCount = 0;
    std::memcpy(&byteCount, BlockOf(text), kPrefixBytes);
    return byteCount / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
    if (text) std::free(BlockOf(text));
}
