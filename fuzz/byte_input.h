// Reads plain values from the front of a fuzz input. Past the end of the
// input every byte reads as zero, so a short input is a record padded with
// zeros rather than a rejected one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrum::fuzz {

class ByteInput {
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        TakeInto(&value, sizeof value);
        return value;
    }

    void TakeInto(void* destination, std::size_t bytes) {
        const std::size_t available = std::min(bytes, size_ - offset_);
        auto* out = static_cast<std::uint8_t*>(destination);
        if (available > 0) std::memcpy(out, data_ + offset_, available);
        std::memset(out + available, 0, bytes - available);
        offset_ += available;
    }

    std::size_t Remaining() const { return size_ - offset_; }
    const std::uint8_t* Rest() const { return data_ + offset_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Folds a value above `limit` into 1..limit, so a size the fuzzer draws stays
// small enough to allocate while still reaching every value up to the limit.
inline std::int32_t FoldAbove(std::int32_t value, std::int32_t limit) {
    return value > limit ? value % limit + 1 : value;
}

}  // namespace kestrum::fuzz
