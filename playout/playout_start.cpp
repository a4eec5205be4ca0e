// Starting a playout: open the chosen output, fix every value the worker
// needs from its formats, adapt the check boxes, allocate the buffers and
// start the worker.
#include <new>

#include "dialog/kestrum_dlg.h"
#include "playout/format_rules.h"
#include "playout/operator_text.h"
#include "playout/start_result.h"
#include "signal/tone.h"

using namespace kestrum::playout;

namespace {

// Frees a library-allocated string when it goes out of scope.
class OwnedBstr {
public:
    OwnedBstr() = default;
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    ~OwnedBstr() { SysFreeString(text_); }
    BSTR* Out() { return &text_; }
    BSTR Get() const { return text_; }

private:
    BSTR text_ = nullptr;
};

void RunWorker(void* dialog) { static_cast<CKestrumDlg*>(dialog)->WorkerLoop(); }

// The delay list's entries, 50 ms apart from 50 ms to 250 ms.
constexpr std::int32_t kLastDelayIndex = 4;

}  // namespace

std::int32_t CKestrumDlg::StartPlayout() {
    if (const std::int32_t result = PreparePlayout(); result != kStarted) return result;
    return m_worker.Start(&RunWorker, this) == 0 ? kStarted : kNoWorker;
}

std::int32_t CKestrumDlg::PreparePlayout() {
    m_dropCount = 0;
    m_warningCount = 0;
    m_notTakenRun = 0;
    m_notTakenRests = 0;
    m_statusText.SetWindowText(kStatusStartText);

    const int selection = m_outputCombo.GetCurSel();
    if (!m_outputList || selection < 0 || selection >= m_outputCount) return kNoOutputSelected;
    const std::int32_t listIndex = m_outputIds[selection];

    // The opened object is held only while the playout starts; m_output and
    // m_vbi keep their own references.
    ComPtr<IUnknown> opened;
    m_outputList->Open(listIndex, kOutputKindVideoRenderer, opened.ReleaseAndGetAddressOf());
    opened.As(IID_IVideoOutput, m_output);
    if (!m_output) return kNoVideoOutput;
    m_output.As(IID_IVbiOutput, m_vbi);

    VideoFormat video{};
    if (FAILED(m_output->GetVideoFormat(&video))) return kNoVideoFormat;
    const PictureGeometry geometry = DerivePictureGeometry(video);
    if (!PictureUsable(geometry, video.frameRate)) return kUnusablePicture;
    m_width = geometry.width;
    m_lines = geometry.lines;
    m_hd = geometry.hd;
    m_progressive = geometry.progressive;
    m_firstFieldFlag = geometry.firstFieldFlag;

    // A failed query counts as an output that takes 8-bit pictures only.
    std::int32_t pixelFormat = kVideoFormat8Bit422;
    std::int32_t alternativeFormat = kVideoFormat8Bit422;
    const HRESULT pixelQuery = m_output->QueryPixelFormat(&pixelFormat, &alternativeFormat);
    if (SUCCEEDED(pixelQuery) && pixelFormat == kVideoFormat16Bit) {
        m_video10BitCheck.EnableWindow(TRUE);
    } else {
        m_video10Bit.store(false);
        m_video10BitCheck.SetCheck(BST_UNCHECKED);
        m_video10BitCheck.EnableWindow(FALSE);
    }

    m_output->BeginFrame(0, 0);

    const std::size_t bufferBytes = PictureBufferBytes(geometry);
    m_vbiWidth = video.width;
    m_vbiLine = -1;
    std::int32_t field1Lines = 0;
    std::int32_t field2Lines = 0;
    std::int32_t vbiTenBit = 0;
    // Without a VBI side, or without its format, no VBI line is sent and the
    // box is only hidden; its check stays as the operator left it.
    if (m_vbi && SUCCEEDED(m_vbi->GetVbiFormat(&m_vbiWidth, &field1Lines, &field2Lines, &vbiTenBit))) {
        m_vbiLine = ChooseVbiLine(field1Lines, field2Lines, m_progressive);
        if (vbiTenBit != 0) {
            m_vbi10BitCheck.EnableWindow(TRUE);
        } else {
            m_vbi10Bit.store(false);
            m_vbi10BitCheck.SetCheck(BST_UNCHECKED);
            m_vbi10BitCheck.EnableWindow(FALSE);
        }
    }
    m_vbiWidth = ClampVbiWidth(m_vbiWidth, bufferBytes);
    m_vbi10BitCheck.ShowWindow(m_vbiLine >= 0 ? SW_SHOW : SW_HIDE);

    // Cleared here so the pages are touched on this thread, before the
    // position is read, and never on the worker's first frames.
    m_videoBufferResident.Reset();
    m_videoBuffer.reset(new (std::nothrow) std::uint8_t[bufferBytes]());
    if (!m_videoBuffer) return kOutOfMemory;
    // Kept resident where allowed, so the worker never waits on a page fault.
    m_videoBufferResident.Lock(m_videoBuffer.get(), bufferBytes);

    AudioFormat audio{};
    if (FAILED(m_output->GetAudioFormat(&audio))) return kNoAudioFormat;
    m_sampleRate = audio.sampleRate;
    m_audioFrameBytes = audio.channels > 0 && audio.channels <= INT32_MAX / 2 ? 2 * audio.channels : 0;
    m_samplesPerFrame = static_cast<double>(audio.sampleRate) / audio.frameRate;
    m_channelMask = ChannelMask(audio.channels);

    // A format the tone cannot serve gives a playout without audio.
    m_toneBufferResident.Reset();
    m_toneBuffer.reset();
    m_frameCounter = 0;
    if (kestrum::signal::ToneFormatUsable(audio.sampleRate, audio.channels, audio.frameRate)) {
        const std::size_t samples = kestrum::signal::ToneBufferSamples(audio.sampleRate, audio.channels);
        m_toneBuffer.reset(new (std::nothrow) std::int16_t[samples]);
        if (!m_toneBuffer) return kOutOfMemory;
        kestrum::signal::BuildTone(m_toneBuffer.get(), audio.sampleRate, audio.channels);
        m_toneBufferResident.Lock(m_toneBuffer.get(), samples * sizeof(std::int16_t));
    }

    int delayIndex = m_delayCombo.GetCurSel();
    if (delayIndex < 0 || delayIndex > kLastDelayIndex) delayIndex = 1;
    m_delayFrames = DelayFrames(video.frameRate, delayIndex);
    m_delayLabel.SetWindowText(DelayLabelText(m_delayFrames).c_str());

    ComPtr<IOutputEvents> events;
    if (SUCCEEDED(m_outputList.As(IID_IOutputEvents, events)) && events) {
        OwnedBstr eventName;
        events->GetFrameEventName(listIndex, eventName.Out());
        if (eventName.Get()) m_frameEvent.Reset(OpenEventW(SYNCHRONIZE, false, eventName.Get()));
    }

    std::uint64_t position = 0;
    std::int64_t unusedTime = 0;
    if (FAILED(m_output->GetPosition(&position, &unusedTime))) return kNoPosition;
    m_nextFrame = position + static_cast<std::uint64_t>(static_cast<std::int64_t>(m_delayFrames));

    m_stop.store(false);
    return kStarted;
}
