// One step of the worker: decide whether the next frame is due, and if so
// fill it with its audio slice, its wipe picture and its keep-alive packet.
#include <limits>

#include "dialog/kestrum_dlg.h"
#include "playout/operator_text.h"
#include "playout/pump_decision.h"
#include "signal/keep_alive.h"
#include "signal/wipe.h"
#include "signal/wipe_position.h"

using namespace kestrum::playout;

namespace {

// Counters shown to the operator stop at their largest value rather than wrap.
std::int32_t SaturatingAdd(std::int32_t count, std::uint64_t frames) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t sum = static_cast<std::uint64_t>(count) + (frames < kMax ? frames : kMax);
    return static_cast<std::int32_t>(sum < kMax ? sum : kMax);
}

// The frame counter moves with the output position, which is free-running:
// it wraps as the position does instead of overflowing.
std::int64_t AdvanceCounter(std::int64_t counter, std::uint64_t frames) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) + frames);
}

}  // namespace

std::int32_t CKestrumDlg::PumpFrame() {
    std::uint64_t position = 0;
    std::int64_t unusedTime = 0;
    // Without a position nothing can be placed; wait and ask again.
    if (FAILED(m_output->GetPosition(&position, &unusedTime))) return 1;

    const PumpDecision decision = DecideFrame(m_nextFrame, position, m_delayFrames);
    switch (decision.timing) {
    case FrameTiming::TooEarly:
        return 1;
    case FrameTiming::Late:
        // Skipped frames are skipped in the picture, the sound and the packet
        // schedule alike: the counter moves with the position.
        m_nextFrame += decision.skippedFrames;
        m_frameCounter = AdvanceCounter(m_frameCounter, decision.skippedFrames);
        m_dropCount = SaturatingAdd(m_dropCount, decision.skippedFrames);
        m_statusText.SetWindowText(StatusText(m_dropCount, m_warningCount).c_str());
        break;
    case FrameTiming::Close:
        m_warningCount = SaturatingAdd(m_warningCount, 1);
        m_statusText.SetWindowText(StatusText(m_dropCount, m_warningCount).c_str());
        break;
    case FrameTiming::Ahead:
        break;
    }

    if (const HRESULT begin = m_output->BeginFrame(m_nextFrame, 0); begin != 0) return begin;

    SendAudioSlice();

    // One depth for the whole frame, both fields alike.
    const bool video16Bit = m_video10Bit.load();
    if (m_progressive) {
        const std::int32_t wipe = kestrum::signal::WipePositionProgressive(m_frameCounter, m_width);
        video16Bit ? SendWipeFrame16(wipe) : SendWipeFrame8(wipe);
    } else {
        const std::int32_t firstField = m_firstFieldFlag ? 1 : 0;
        const auto wipe = kestrum::signal::WipePositionsInterlaced(m_frameCounter, m_width);
        if (video16Bit) {
            SendWipeField16(firstField, wipe.first);
            SendWipeField16(1 - firstField, wipe.second);
        } else {
            SendWipeField8(firstField, wipe.first);
            SendWipeField8(1 - firstField, wipe.second);
        }
    }

    if (m_vbiLine >= 0) {
        const bool vbi10Bit = m_vbi10Bit.load();
        const auto send = vbi10Bit ? &CKestrumDlg::SendAlivePacket10 : &CKestrumDlg::SendAlivePacket8;
        if (m_progressive) {
            (this->*send)(1, kestrum::signal::KeepAlivePictureNumber(m_frameCounter, false, 0));
        } else {
            const std::int32_t firstField = m_firstFieldFlag ? 1 : 0;
            (this->*send)(firstField, kestrum::signal::KeepAlivePictureNumber(m_frameCounter, true, 0));
            (this->*send)(1 - firstField, kestrum::signal::KeepAlivePictureNumber(m_frameCounter, true, 1));
        }
    }

    // Only an explicit "not taken" holds the frame back; it is sent again,
    // and the run of such answers tells the worker when to rest first.
    if (m_output->EndFrame() == 1) {
        if (m_notTakenRun < std::numeric_limits<std::int32_t>::max()) ++m_notTakenRun;
    } else {
        m_notTakenRun = 0;
        ++m_nextFrame;
        m_frameCounter = AdvanceCounter(m_frameCounter, 1);
    }
    return 0;
}
