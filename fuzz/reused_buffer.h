// A buffer of exactly the size asked for, carved from the end of a block that
// is kept from one input to the next. Large pictures and tones then cost no
// fresh pages on every input, yet the view still ends where the block ends,
// so AddressSanitizer catches any access past its end; the unused front of
// the block is poisoned too (to the 8-byte granule that AddressSanitizer
// tracks), so running off the start is caught as well.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrum::fuzz {

class ReusedBuffer {
public:
    ReusedBuffer() = default;
    ReusedBuffer(const ReusedBuffer&) = delete;
    ReusedBuffer& operator=(const ReusedBuffer&) = delete;
    ~ReusedBuffer() { ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_); }

    // `bytes` bytes, valid until the next call; contents left from before.
    std::uint8_t* View(std::size_t bytes) {
        ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_);
        if (bytes > capacity_) {
            block_.reset();
            block_.reset(new std::uint8_t[bytes]);
            capacity_ = bytes;
        }
        const std::size_t front = capacity_ - bytes;
        ASAN_POISON_MEMORY_REGION(block_.get(), front);
        return block_.get() + front;
    }

private:
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t capacity_ = 0;
};

}  // namespace kestrum::fuzz
