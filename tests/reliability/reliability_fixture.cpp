/*
 * Drives a playout one output frame at a time and afterwards judges what was played by arithmetic
 * on the frame counter. BeginStepped sets output_ and offset_, so it has to run before the pumping
 * and checking methods. Ticks steps the output and pumps until idle, and each pump step compares
 * the current offset with offset_. ExpectSignalFollowsCounter then turns each logged position back
 * into a counter through that offset and derives the expected wipe, packet and message number. The
 * watchdog works apart from this, on its own thread.
 */
#include "reliability_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>


namespace kestrum::testing {

namespace {

// The % operator keeps the sign of the value, and a counter may start below zero: -3 with divisor
// 1280 leaves -3, which becomes 1277. The divisor must be positive.
std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) {
    const std::int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// Counts the mismatches of one kind and describes the first, so a long run
// that goes wrong reports one line per kind instead of thousands.
class Mismatches {
public:
    explicit Mismatches(const char* what) : what_(what) {}
    template <typename Describe>
    void Check(bool ok, Describe describe) {
        if (ok) return;
        // The description is built for the first mismatch only, so passing frames cost no string
        // formatting.
        if (count_++ == 0) first_ = describe();
    }
    void Report(const std::string& scope) const {
        if (count_ > 0) ADD_FAILURE() << scope << ": " << count_ << " frames with " << what_ << "; first: " << first_;
    }

private:
    const char* what_;
    std::uint64_t count_ = 0;
    std::string first_;
};

}  // namespace

vo::OutputEntry ShortPicture(const char* preset, std::int32_t height) {
    vo::OutputEntry entry = PresetEntry(preset);
    entry.video.height = height;
    return entry;
}

double BuildSlowdown() {
#ifdef KESTRUM_TEST_SLOWDOWN
    return KESTRUM_TEST_SLOWDOWN;
#else
    return 1.0;
#endif
}

Watchdog::Watchdog(std::string what, double limitSeconds) {
    const double scaledSeconds = limitSeconds * BuildSlowdown();
    // Started in the constructor body, when the mutex, condition and flag the thread uses are
    // already initialised. The name is moved into the lambda, so the thread owns it.
    thread_ = std::thread([this, what = std::move(what), scaledSeconds] {
        std::unique_lock lock(mutex_);
        const auto limit = std::chrono::duration<double>(scaledSeconds);
        // The predicate handles spurious wakeups and a scope that ends before this thread starts
        // waiting; false means the limit passed.
        if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
        const std::uint64_t steps = steps_.load(std::memory_order_relaxed);
        if (steps == 0) {
            std::fprintf(stderr, "\nWATCHDOG: \"%s\" made no progress in %.0f s; it hangs.", what.c_str(),
                         scaledSeconds);
        } else {
            std::fprintf(stderr, "\nWATCHDOG: \"%s\" is slower than %.0f s (%llu steps done).", what.c_str(),
                         scaledSeconds, static_cast<unsigned long long>(steps));
        }
        std::fprintf(stderr, " Ending the process, since its threads cannot be joined now.\n");
        std::fflush(stderr);
        std::abort();
    });
}

Watchdog::~Watchdog() {
    {
        // Setting the flag under the mutex keeps it from slipping in between the thread's
        // predicate test and its wait, where the notification would be lost and the join would
        // last until the limit.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

int EnvironmentCount(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The number must run to the end of the text and lie in 1 to 999999, so "300x", "0" and "-5"
    // give the fallback, as does an overflow, which strtol clamps.
    return end && *end == '\0' && value > 0 && value < 1000000 ? static_cast<int>(value) : fallback;
}

void ReliabilityTest::BeginStepped(std::vector<vo::OutputEntry> entries, int delayIndex, std::uint64_t position,
                                   std::int64_t counterStart) {
    UseSteppedClockFrom(position);
    OpenDialog(std::move(entries));
    State().m_delayCombo.SetCurSel(delayIndex);
    ASSERT_EQ(dialog_->PreparePlayout(), 0);
    output_ = vo::LatestOutput();
    ASSERT_TRUE(output_);
    output_.ClearCalls();
    // Must precede the offset below. With m_nextFrame 1000 and a start of -5 the offset is 1005,
    // and CounterAt(1000) gives -5 again.
    State().m_frameCounter = counterStart;
    offset_ = Offset();
    offsetMoved_ = false;
}

void ReliabilityTest::CheckOffset() {
    if (Offset() == offset_) return;
    if (!offsetMoved_) {
        ADD_FAILURE() << "m_nextFrame - m_frameCounter moved from " << offset_ << " to " << Offset()
                      << " at output position " << output_.Position() << " (later moves not reported)";
    }
    offsetMoved_ = true;
    // Later steps are compared with the new offset, and CounterAt uses it from now on.
    offset_ = Offset();
}

std::int32_t ReliabilityTest::PumpOnce() {
    const std::int32_t result = dialog_->PumpFrame();
    CheckOffset();
    return result;
}

int ReliabilityTest::PumpUntilIdle(int limit) {
    int sent = 0;
    while (PumpOnce() == 0) {
        // A result of 0 means a frame was sent, so a pump that never idles would loop forever
        // without this bound.
        if (++sent >= limit) {
            ADD_FAILURE() << "the pump kept sending: " << sent << " frames without an idle step";
            break;
        }
    }
    return sent;
}

void ReliabilityTest::Ticks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        output_.Step();
        PumpUntilIdle();
    }
}

void ReliabilityTest::ExpectSignalFollowsCounter(const std::string& scope) const {
    const std::vector<vo::PlayedFrame> played = output_.PlayedFrames();
    const vo::Statistics stats = output_.Stats();
    // The checks below see only logged frames, so a short log would hide faults and an empty one
    // would pass.
    ASSERT_EQ(played.size(), stats.framesPlayed) << scope << ": the output's log of played frames is incomplete";
    ASSERT_FALSE(played.empty()) << scope;

    const bool progressive = State().m_progressive;
    const std::int64_t width = State().m_width;
    const std::int64_t half = width / 2;
    const int firstField = State().m_firstFieldFlag ? 1 : 0;
    const std::int64_t cadence = progressive ? 1000 : 500;
    const bool vbi = State().m_vbiLine >= 0;

    Mismatches wipe("a wipe edge off the counter");
    Mismatches picture("a faulty picture");
    Mismatches tone("a broken tone");
    Mismatches packets("a keep-alive packet missing or out of place");
    for (const vo::PlayedFrame& frame : played) {
        const std::int64_t counter = CounterAt(frame.position);
        const auto where = [&] {
            std::ostringstream text;
            text << "position " << frame.position << ", counter " << counter << ", wipe " << frame.wipe[0] << "/"
                 << frame.wipe[1] << ", packets " << frame.packets;
            return text.str();
        };
        if (progressive) {
            wipe.Check(frame.wipe[0] == FloorMod(counter, width), where);
        } else {
            // Interlaced wipes move two pixels per frame, one per field. At width 1920, counter
            // 965 gives 5 * 2 = 10 for the first field and 11 for the other.
            const std::int64_t first = FloorMod(counter, half) * 2;
            wipe.Check(frame.wipe[firstField] == first && frame.wipe[1 - firstField] == first + 1, where);
        }
        picture.Check(frame.pictureOk, where);
        tone.Check(frame.toneOk, where);
        // Without a VBI line no frame may carry a packet. With one, interlaced counter 1500 is due
        // and 1501 is not.
        const bool due = vbi && FloorMod(counter, cadence) == 0;
        packets.Check(frame.packets == (due ? 1u : 0u), where);
    }
    wipe.Report(scope);
    picture.Report(scope);
    tone.Report(scope);
    packets.Report(scope);

    Mismatches messages("a keep-alive message off the counter");
    for (const vo::AncPacketRecord& packet : output_.Packets()) {
        const std::int64_t counter = CounterAt(packet.position);
        // The number wraps at 8 bits: at cadence 500, counter 1500 carries 3, 128000 carries 0 and
        // -500 carries 255.
        messages.Check(packet.Valid() && packet.field == firstField &&
                           packet.messageNumber == static_cast<std::uint8_t>((counter / cadence) & 0xFF),
                       [&] {
                           std::ostringstream text;
                           text << "position " << packet.position << ", counter " << counter << ", message "
                                << int{packet.messageNumber} << ", field " << packet.field
                                << (packet.Valid() ? "" : ", invalid");
                           return text.str();
                       });
    }
    messages.Report(scope);

    EXPECT_TRUE(stats.SignalClean()) << scope << ": rejected puts " << stats.rejectedPuts << ", picture faults "
                                     << stats.pictureFaults << ", wipe jumps " << stats.wipeJumps
                                     << ", tone breaks " << stats.toneBreaks << ", audio count faults "
                                     << stats.audioCountFaults << ", packets " << stats.packetsValid << "/"
                                     << stats.packets;
    EXPECT_EQ(stats.vbiLinesWithoutPacket, 0u) << scope;
}

std::uint64_t ReliabilityTest::UnplayedBetween() const {
    const std::vector<vo::PlayedFrame> played = output_.PlayedFrames();
    std::uint64_t unplayed = 0;
    // Positions 10, 11, 14 add 0 and 2. The log must be in rising order, since the subtraction is
    // unsigned; fewer than two frames give 0.
    for (std::size_t i = 1; i < played.size(); ++i) unplayed += played[i].position - played[i - 1].position - 1;
    return unplayed;
}

}  // namespace kestrum::testing
