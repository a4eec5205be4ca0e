#include "fuzz/packet_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/anc_reference.h"
#include "fuzz/fuzz_check.h"
#include "signal/anc_packet.h"

namespace kestrum::fuzz {
namespace {

// Outside the 10 bits, so no written word can look like it.
constexpr std::uint16_t kCanaryWord = 0xA5A5;
constexpr std::size_t kDataCountIndex = 5;

struct PackCase {
    const std::uint8_t* image;
    std::int32_t availableWords;
    std::int32_t stride;
};

bool HasFlag(const std::uint8_t* image) { return image[0] == 0x00 && image[1] == 0xFF && image[2] == 0xFF; }

// The words the packet of this image may touch: (n - 1) * stride + 1.
std::size_t TouchableWords(const std::uint8_t* image, std::int32_t stride) {
    const std::size_t n = std::size_t{image[kDataCountIndex]} + 7;
    return (n - 1) * static_cast<std::size_t>(std::max(stride, 1)) + 1;
}

void CheckPacket(const PackCase& packCase, const std::vector<std::uint16_t>& words) {
    const auto step = static_cast<std::size_t>(packCase.stride);
    const std::size_t n = std::size_t{packCase.image[kDataCountIndex]} + 7;
    FUZZ_CHECK(words[0] == 0x000);
    FUZZ_CHECK(words[step] == 0x3FF);
    FUZZ_CHECK(words[2 * step] == 0x3FF);
    std::uint32_t sum = 0;
    for (std::size_t i = 3; i + 1 < n; ++i) {
        const std::uint16_t word = words[i * step];
        FUZZ_CHECK(HasValidParity(word));
        FUZZ_CHECK((word & 0xFF) == packCase.image[i]);
        FUZZ_CHECK(word == ParityWord(packCase.image[i]));
        FUZZ_CHECK(word == signal::AncWord10(packCase.image[i]));
        sum += word;
    }
    FUZZ_CHECK(words[(n - 1) * step] == ChecksumWord(sum));
    // Words between packet words stay as they were.
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w % step != 0) FUZZ_CHECK(words[w] == kCanaryWord);
    }
}

// Runs one form of the encoder on a canary-filled buffer of exactly the
// words it may touch and checks the outcome against the refusal rules.
template <typename Pack>
void RunPack(const PackCase& packCase, bool imageFitsForm, Pack pack) {
    std::vector<std::uint16_t> words(TouchableWords(packCase.image, packCase.stride), kCanaryWord);
    const bool packed = pack(words.data());

    const auto n = static_cast<std::uint32_t>(packCase.image[kDataCountIndex]) + 7;
    const bool expected = imageFitsForm && HasFlag(packCase.image) && packCase.stride >= 1 &&
                          n <= static_cast<std::uint32_t>(packCase.availableWords);
    FUZZ_CHECK(packed == expected);
    if (!packed) {
        FUZZ_CHECK(std::all_of(words.begin(), words.end(), [](std::uint16_t word) { return word == kCanaryWord; }));
        return;
    }
    CheckPacket(packCase, words);
}

}  // namespace

void CheckPackAncPacket(const std::uint8_t* image, std::size_t imageBytes, std::int32_t availableWords,
                        std::int32_t stride) {
    // The pointer form reads image[5] + 6 bytes: give it exactly that many,
    // the fuzzed bytes first and zeros after them.
    const std::uint8_t dataCount = imageBytes > kDataCountIndex ? image[kDataCountIndex] : 0;
    std::vector<std::uint8_t> exact(std::size_t{dataCount} + 6, 0);
    std::memcpy(exact.data(), image, std::min(imageBytes, exact.size()));
    exact[kDataCountIndex] = dataCount;
    const PackCase pointerCase{exact.data(), availableWords, stride};
    RunPack(pointerCase, true, [&](std::uint16_t* words) {
        return signal::PackAncPacket10(exact.data(), availableWords, words, stride);
    });

    // The 29-byte form refuses a data count that would run past its image.
    signal::AncImage fixed{};
    std::memcpy(fixed.data(), image, std::min(imageBytes, fixed.size()));
    const PackCase fixedCase{fixed.data(), availableWords, stride};
    const bool fits = std::size_t{fixed[kDataCountIndex]} + 7 <= signal::kAncImageBytes;
    RunPack(fixedCase, fits, [&](std::uint16_t* words) {
        return signal::PackAncPacket10(fixed, availableWords, words, stride);
    });
}

}  // namespace kestrum::fuzz
