// The log behind the call and tick records: what it keeps, in which order,
// and what a snapshot holds once the log has gone on.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "outputs/virtual/device/record_log.h"

namespace kestrum::virtual_output::test {
namespace {

// Eight records at most, in chunks of four.
using SmallLog = RecordLog<int, 8, 4>;

std::vector<int> Range(int first, int last) {  // first .. last - 1
    std::vector<int> values(static_cast<std::size_t>(last > first ? last - first : 0));
    std::iota(values.begin(), values.end(), first);
    return values;
}

TEST(RecordLogTest, KeepsTheLastRecordsOldestFirst) {
    struct Row {
        int appended;
        std::vector<int> kept;
    };
    const Row rows[] = {
        {0, {}},
        {1, {0}},
        {3, Range(0, 3)},
        {4, Range(0, 4)},    // one chunk full, not sealed yet
        {5, Range(0, 5)},    // one sealed, one open
        {8, Range(0, 8)},    // at the limit
        {9, Range(1, 9)},    // two sealed and one open: the oldest is cut
        {12, Range(4, 12)},  // two sealed, one full open chunk
        {13, Range(5, 13)},  // the first chunk is dropped on sealing the third
        {100, Range(92, 100)},
    };
    for (const Row& row : rows) {
        SmallLog log;
        for (int i = 0; i < row.appended; ++i) log.Append(i);
        EXPECT_EQ(SmallLog::Flatten(log.Take()), row.kept) << row.appended << " appended";
    }
}

TEST(RecordLogTest, ASnapshotKeepsWhatItHeldWhileTheLogGoesOn) {
    SmallLog log;
    for (int i = 0; i < 6; ++i) log.Append(i);
    const SmallLog::Snapshot snapshot = log.Take();
    for (int i = 6; i < 40; ++i) log.Append(i);
    EXPECT_EQ(SmallLog::Flatten(snapshot), Range(0, 6));
    EXPECT_EQ(SmallLog::Flatten(log.Take()), Range(32, 40));
}

TEST(RecordLogTest, ClearEmptiesTheLogAndItFillsAgainFromTheStart) {
    SmallLog log;
    for (int i = 0; i < 11; ++i) log.Append(i);
    log.Clear();
    EXPECT_TRUE(SmallLog::Flatten(log.Take()).empty());
    for (int i = 50; i < 55; ++i) log.Append(i);
    EXPECT_EQ(SmallLog::Flatten(log.Take()), Range(50, 55));
}

}  // namespace
}  // namespace kestrum::virtual_output::test
