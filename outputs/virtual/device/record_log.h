// The most recent records of one kind (calls, ticks), kept so that reading
// them never holds up the thread that writes them.
//
// Records go into an open chunk; a full chunk is sealed and from then on
// shared read-only. Taking a snapshot copies the pointers to the sealed
// chunks and the few records of the open one, so the owner's lock is held
// for microseconds whatever the length of the log; the snapshot is flattened
// into one vector after the lock is let go.
//
// Not thread-safe by itself: Append, Take and Clear run under the owner's
// lock, Flatten on a snapshot outside it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kestrum::virtual_output {

template <typename Record, std::size_t kLimit, std::size_t kChunkRecords = 1024>
class RecordLog {
    static_assert(kChunkRecords > 0 && kLimit % kChunkRecords == 0, "whole chunks make up the limit");

public:
    using Chunk = std::vector<Record>;

    struct Snapshot {
        std::vector<std::shared_ptr<const Chunk>> sealed;  // oldest first
        Chunk open;
    };

    // Out of memory, the record is left out: a log never fails its writer.
    void Append(const Record& record) noexcept {
        try {
            if (open_.size() >= kChunkRecords) Seal();
            if (open_.capacity() < kChunkRecords) open_.reserve(kChunkRecords);
            open_.push_back(record);
        } catch (const std::bad_alloc&) {
        }
    }

    Snapshot Take() const {
        Snapshot snapshot;
        snapshot.sealed.assign(sealed_.begin(), sealed_.end());
        snapshot.open = open_;
        return snapshot;
    }

    void Clear() {
        sealed_.clear();
        open_.clear();
    }

    // The last kLimit records of a snapshot, oldest first.
    static std::vector<Record> Flatten(const Snapshot& snapshot) {
        std::size_t total = snapshot.open.size();
        for (const auto& chunk : snapshot.sealed) total += chunk->size();
        std::size_t skip = total > kLimit ? total - kLimit : 0;
        std::vector<Record> records;
        records.reserve(total - skip);
        const auto add = [&](const Chunk& chunk) {
            const std::size_t from = skip < chunk.size() ? skip : chunk.size();
            skip -= from;
            records.insert(records.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from), chunk.end());
        };
        for (const auto& chunk : snapshot.sealed) add(*chunk);
        add(snapshot.open);
        return records;
    }

private:
    // Keeps whole chunks up to the limit; with the open chunk the log holds
    // between kLimit and kLimit + kChunkRecords records once it is full.
    void Seal() {
        auto sealed = std::make_shared<const Chunk>(std::move(open_));
        open_ = Chunk();
        sealed_.push_back(std::move(sealed));
        while (sealed_.size() > kLimit / kChunkRecords) sealed_.pop_front();
    }

    std::deque<std::shared_ptr<const Chunk>> sealed_;
    Chunk open_;
};

}  // namespace kestrum::virtual_output
