#include "signal/pattern_fill.h"

#include <algorithm>
#include <cstring>

namespace kestrum::signal {

void FillRepeated(std::uint8_t* destination, const std::uint8_t* pattern, std::size_t patternBytes,
                  std::size_t repeatCount) {
    if (patternBytes == 0 || repeatCount == 0) {
        return;
    }
    const std::size_t totalBytes = patternBytes * repeatCount;
    std::memcpy(destination, pattern, patternBytes);
    std::size_t filledBytes = patternBytes;
    while (filledBytes < totalBytes) {
        // The filled part is a whole number of patterns, so copying it (or its
        // first part) onward keeps the pattern in phase.
        const std::size_t chunkBytes = std::min(filledBytes, totalBytes - filledBytes);
        std::memcpy(destination + filledBytes, destination, chunkBytes);
        filledBytes += chunkBytes;
    }
}

}  // namespace kestrum::signal
