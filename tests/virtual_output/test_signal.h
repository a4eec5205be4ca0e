// Test data for the virtual output, built by hand here and not by the
// program's signal builders, so that a fault they share cannot hide.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "outputs/virtual/virtual_device.h"
#include "platform/com/com_ptr.h"
#include "platform/kernel/event.h"
#include "playout/output_library.h"

namespace kestrum::virtual_output::test {

// A wipe picture: `lines` equal lines, black up to `position`, white from it.
std::vector<std::uint8_t> WipePicture(std::int32_t width, std::int64_t lines, std::int32_t position,
                                      std::int32_t format);

// 16-bit interleaved tone samples for sample frames first .. first + count - 1
// of the 400 Hz stream, every channel alike.
std::vector<std::uint8_t> ToneSlice(std::int32_t sampleRate, std::int32_t channels, std::uint64_t first,
                                    std::uint64_t count);

// The keep-alive packet for message number 3 at 2024-05-17 12:34:56.123456 UTC,
// as 29 10-bit words: the hand-labelled worked example of the signal tests.
const std::vector<std::uint16_t>& WorkedExampleWords();
inline constexpr std::uint32_t kWorkedExampleSeconds = 1399984496;  // since 1980-01-06
inline constexpr std::uint32_t kWorkedExampleMicroseconds = 123456;

// VBI lines carrying packet words in the four layouts.
std::vector<std::uint8_t> Line10BitSd(const std::vector<std::uint16_t>& words);
std::vector<std::uint8_t> Line10BitHd(const std::vector<std::uint16_t>& words);
// The 8-bit forms take the low 8 bits of the words and 0x00 for the checksum.
std::vector<std::uint8_t> Line8BitSd(const std::vector<std::uint16_t>& words);
std::vector<std::uint8_t> Line8BitHd(const std::vector<std::uint16_t>& words);

// Sends frames the way a correct playout does: frame n (counted from the
// first) carries wipe position n mod width (per field: 2 (n mod width/2) and
// one more), the audio slice [round(n x rate / fps), round((n+1) x ...)), and
// on frame 0 the worked-example packet on VBI line `vbiLine`.
class TestPlayout {
public:
    TestPlayout(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry);

    // Fills frame n at `position`: BeginFrame, the puts, EndFrame. Returns
    // EndFrame's result, or BeginFrame's when it refused.
    HRESULT SendFrame(std::uint64_t position, std::int64_t n);

    bool sixteenBit = false;
    bool tenBitVbi = true;
    std::int32_t vbiLine = 10;
    bool sendPacket = true;

private:
    IVideoOutput* video_;
    IVbiOutput* vbi_;
    OutputEntry entry_;
};

// Feeds the outputs from a thread of its own, as the program's worker does:
// frames from four ahead of the position on, a late frame skips on, and the
// thread waits on the frame event while it is far enough ahead. The thread
// uses the references of the thread that made it, and stops with the object.
class FeedingThread {
public:
    FeedingThread(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry, HANDLE frameEvent);
    ~FeedingThread();
    FeedingThread(const FeedingThread&) = delete;
    FeedingThread& operator=(const FeedingThread&) = delete;

private:
    void Feed(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry, HANDLE frameEvent);
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kestrum::virtual_output::test
