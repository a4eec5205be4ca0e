#include "outputs/common/signal_readers/wipe_sequence.h"

namespace kestrum::signal_readers {

WipeSequence::WipeSequence(std::int64_t modulus, std::int64_t stepPerFrame)
    : modulus_(modulus), step_(stepPerFrame) {}

bool WipeSequence::Next(std::uint64_t position, std::int32_t edge) {
    if (modulus_ <= 0 || edge < 0) {
        Forget();
        return true;
    }
    bool continues = true;
    if (have_ && position > lastPosition_) {
        const auto modulus = static_cast<std::uint64_t>(modulus_);
        const std::uint64_t frames = (position - lastPosition_) % modulus;
        const std::uint64_t expected =
            (static_cast<std::uint64_t>(lastEdge_) + frames * static_cast<std::uint64_t>(step_)) % modulus;
        continues = static_cast<std::uint64_t>(edge) == expected;
    }
    have_ = true;
    lastPosition_ = position;
    lastEdge_ = edge;
    return continues;
}

void WipeSequence::Forget() { have_ = false; }

}  // namespace kestrum::signal_readers
