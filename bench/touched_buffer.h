// A heap buffer for benchmarks: allocated once, outside any timed loop, and
// written through once so the first timed pass does not pay for page faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestrum::bench {

class TouchedBuffer {
public:
    explicit TouchedBuffer(std::size_t sizeBytes)
        : m_bytes(std::make_unique<std::uint8_t[]>(sizeBytes)), m_sizeBytes(sizeBytes) {
        std::memset(m_bytes.get(), 0x5A, m_sizeBytes);
    }

    std::uint8_t* data() { return m_bytes.get(); }
    std::size_t size() const { return m_sizeBytes; }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_sizeBytes;
};

}  // namespace kestrum::bench
