/*
 * Rebuilds the operator's texts independently and compares them with what the playout rules
 * return.
 */
#include "fuzz/text_checks.h"

#include <cstddef>
#include <string>

#include "fuzz/fuzz_check.h"
#include "playout/rules.h"

namespace kestrum::fuzz {
namespace {

// Tests the room before reading, so a name that fills its field without a zero yields the full
// room.
std::size_t BoundedLength(const char16_t* text, std::size_t room) {
    std::size_t length = 0;
    while (length < room && text[length] != u'\0') ++length;
    return length;
}

}  // namespace

void CheckOutputLineText(const OutputInfo& info) {
    const std::u16string line = playout::OutputLineText(info);
    const std::size_t primary = BoundedLength(info.primaryName, kOutputInfoPrimaryUnits);
    const std::size_t secondary = BoundedLength(info.secondaryName, kOutputInfoSecondaryUnits);
    // Once the length is right, index primary exists and the second compare starts within the
    // string, where it cannot throw. Two empty names leave a single space.
    FUZZ_CHECK(line.size() == primary + 1 + secondary);
    FUZZ_CHECK(line.compare(0, primary, info.primaryName, primary) == 0);
    FUZZ_CHECK(line[primary] == u' ');
    FUZZ_CHECK(line.compare(primary + 1, secondary, info.secondaryName, secondary) == 0);
}

void CheckDelayLabelText(std::int32_t delayFrames) {
    const std::u16string label = playout::DelayLabelText(delayFrames);
    const std::string number = std::to_string(delayFrames);
    std::u16string expected = u"(";
    // The digits are ASCII, so widening each char is enough; 6 gives "(6 frames)".
    for (const char digit : number) expected.push_back(static_cast<char16_t>(digit));
    expected += u" frames)";
    FUZZ_CHECK(label == expected);
}

}  // namespace kestrum::fuzz
