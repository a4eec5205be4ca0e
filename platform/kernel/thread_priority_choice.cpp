#include "platform/kernel/thread_priority_choice.h"

#include <algorithm>

namespace {
constexpr int kStrongestNice = -20;
constexpr int kWeakestCeiling = 20;  // 20 - 0: what a limit of 0 leaves
}  // namespace

int ClampRealtimePriority(int asked, int lowest, int highest) {
    if (highest < lowest) return lowest;
    return std::clamp(asked, lowest, highest);
}

int NiceFloorForLimit(std::uint64_t limit) {
    if (limit >= static_cast<std::uint64_t>(kWeakestCeiling - kStrongestNice)) return kStrongestNice;
    return kWeakestCeiling - static_cast<int>(limit);
}

bool IsNiceRaise(int candidate, int current) { return candidate < current; }
