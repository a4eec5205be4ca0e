// The dialog's playout operations on the UI thread: finding the outputs the
// operator can choose from, starting a playout (open the chosen output, fix
// every value the worker needs from its formats, adapt the check boxes,
// allocate the buffers, start the worker) and stopping it.
#include <new>

#include "dialog/kestrum_dlg.h"
#include "playout/rules.h"
#include "playout/start_result.h"
#include "signal/tone.h"

using namespace kestrum::playout;

namespace {

constexpr const char16_t* kNoRendererText = u"There is no video renderer!\n\nTurn off 'Title mixer' and try again";
constexpr const char16_t* kApplicationName = u"Kestrum";

// The delay list's entries, 50 ms apart from 50 ms to 250 ms.
constexpr std::int32_t kLastDelayIndex = 4;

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

// A 10-bit box the output offers stays as the operator left it; one it does
// not offer is cleared (with its flag) and disabled.
void OfferTenBitBox(CButton& box, std::atomic<bool>& flag, bool offered) {
    if (offered) {
        box.EnableWindow(TRUE);
        return;
    }
    flag.store(false);
    box.SetCheck(BST_UNCHECKED);
    box.EnableWindow(FALSE);
}

}  // namespace

std::int32_t CKestrumDlg::DiscoverOutputs() {
    m_outputCount = 0;
    m_output.Reset();
    m_vbi.Reset();
    m_outputList.Reset();

    // A library that cannot be created leaves the reference null and counts
    // as a library without usable outputs.
    CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                     m_outputList.ReleaseAndGetVoidAddress());

    std::int32_t count = 0;
    if (m_outputList) m_outputList->GetCount(&count);

    OutputInfo info{};
    for (std::int32_t index = 0; index < count; ++index) {
        // Cleared for every entry, so an entry whose query fails is never
        // judged on a previous entry's record.
        info = OutputInfo{};
        if (FAILED(m_outputList->GetInfo(index, &info))) continue;
        if (info.kind != kOutputKindVideoRenderer || info.state != kOutputStateUsable) continue;
        // The list has room for kMaxOutputs lines; further outputs are not offered.
        if (m_outputCount >= kMaxOutputs) continue;
        m_outputIds[m_outputCount++] = index;
        m_outputCombo.AddString(kestrum::playout::OutputLineText(info).c_str());
    }

    if (m_outputCount == 0) {
        MessageBox(kNoRendererText, kApplicationName, MB_OK);
        return 1;
    }
    return 0;
}

std::int32_t CKestrumDlg::StartPlayout() {
    if (const std::int32_t result = PreparePlayout(); result != kStarted) return result;
    return m_worker.Start(&RunWorker, this) == 0 ? kStarted : kNoWorker;
}

// The steps in the order the output sees its calls: a real output library may
// depend on it.
std::int32_t CKestrumDlg::PreparePlayout() {
    ResetPlayoutCounts();
    std::int32_t listIndex = -1;
    if (const std::int32_t result = OpenSelectedOutput(&listIndex); result != kStarted) return result;
    VideoFormat video{};
    PictureGeometry geometry{};
    if (const std::int32_t result = ReadPictureFormat(&video, &geometry); result != kStarted) return result;
    OfferVideoDepth();
    m_output->BeginFrame(0, 0);
    const std::size_t bufferBytes = PictureBufferBytes(geometry);
    ReadVbiFormat(video.width, bufferBytes);
    if (const std::int32_t result = AllocatePictureBuffer(bufferBytes); result != kStarted) return result;
    if (const std::int32_t result = PrepareTone(); result != kStarted) return result;
    ChooseDelay(video.frameRate);
    OpenFrameEvent(listIndex);
    return PlaceFirstFrame();
}

void CKestrumDlg::ResetPlayoutCounts() {
    m_startFault.clear();
    m_dropCount = 0;
    m_warningCount = 0;
    m_notTakenRun = 0;
    m_notTakenRests = 0;
    m_statusText.SetWindowText(kStatusStartText);
}

std::int32_t CKestrumDlg::OpenSelectedOutput(std::int32_t* listIndex) {
    const int selection = m_outputCombo.GetCurSel();
    if (!m_outputList || selection < 0 || selection >= m_outputCount) return kNoOutputSelected;
    *listIndex = m_outputIds[selection];

    // The opened object is held only while the playout starts; m_output and
    // m_vbi keep their own references.
    // The thread's error object is emptied first, so a reason read after a
    // refusal is the library's reason for this Open.
    ComPtr<IUnknown> opened;
    SetErrorInfo(0, nullptr);
    m_outputList->Open(*listIndex, kOutputKindVideoRenderer, opened.ReleaseAndGetAddressOf());
    opened.As(IID_IVideoOutput, m_output);
    if (!m_output) {
        m_startFault = TakeErrorDescription();
        return kNoVideoOutput;
    }
    SetErrorInfo(0, nullptr);
    m_output.As(IID_IVbiOutput, m_vbi);
    return kStarted;
}

std::int32_t CKestrumDlg::ReadPictureFormat(VideoFormat* video, kestrum::playout::PictureGeometry* geometry) {
    if (FAILED(m_output->GetVideoFormat(video))) return kNoVideoFormat;
    *geometry = DerivePictureGeometry(*video);
    if (!PictureUsable(*geometry, video->frameRate)) return kUnusablePicture;
    m_width = geometry->width;
    m_lines = geometry->lines;
    m_hd = geometry->hd;
    m_progressive = geometry->progressive;
    m_firstFieldFlag = geometry->firstFieldFlag;
    return kStarted;
}

void CKestrumDlg::OfferVideoDepth() {
    // A failed query counts as an output that takes 8-bit pictures only.
    std::int32_t pixelFormat = kVideoFormat8Bit422;
    std::int32_t alternativeFormat = kVideoFormat8Bit422;
    const HRESULT pixelQuery = m_output->QueryPixelFormat(&pixelFormat, &alternativeFormat);
    OfferTenBitBox(m_video10BitCheck, m_video10Bit, SUCCEEDED(pixelQuery) && pixelFormat == kVideoFormat16Bit);
}

void CKestrumDlg::ReadVbiFormat(std::int32_t pictureWidth, std::size_t bufferBytes) {
    m_vbiWidth = pictureWidth;
    m_vbiLine = -1;
    std::int32_t field1Lines = 0;
    std::int32_t field2Lines = 0;
    std::int32_t vbiTenBit = 0;
    // Without a VBI side, or without its format, no VBI line is sent and the
    // box is only hidden; its check stays as the operator left it.
    if (m_vbi && SUCCEEDED(m_vbi->GetVbiFormat(&m_vbiWidth, &field1Lines, &field2Lines, &vbiTenBit))) {
        m_vbiLine = ChooseVbiLine(field1Lines, field2Lines, m_progressive);
        OfferTenBitBox(m_vbi10BitCheck, m_vbi10Bit, vbiTenBit != 0);
    }
    m_vbiWidth = ClampVbiWidth(m_vbiWidth, bufferBytes);
    m_vbi10BitCheck.ShowWindow(m_vbiLine >= 0 ? SW_SHOW : SW_HIDE);
}

std::int32_t CKestrumDlg::AllocatePictureBuffer(std::size_t bufferBytes) {
    // Cleared here so the pages are touched on this thread, before the
    // position is read, and never on the worker's first frames.
    m_videoBufferResident.Reset();
    m_videoBuffer.reset(new (std::nothrow) std::uint8_t[bufferBytes]());
    if (!m_videoBuffer) return kOutOfMemory;
    // Kept resident where allowed, so the worker never waits on a page fault.
    m_videoBufferResident.Lock(m_videoBuffer.get(), bufferBytes);
    return kStarted;
}

std::int32_t CKestrumDlg::PrepareTone() {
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
    return kStarted;
}

void CKestrumDlg::ChooseDelay(double frameRate) {
    int delayIndex = m_delayCombo.GetCurSel();
    if (delayIndex < 0 || delayIndex > kLastDelayIndex) delayIndex = 1;
    m_delayFrames = DelayFrames(frameRate, delayIndex);
    m_delayLabel.SetWindowText(DelayLabelText(m_delayFrames).c_str());
}

void CKestrumDlg::OpenFrameEvent(std::int32_t listIndex) {
    ComPtr<IOutputEvents> events;
    if (SUCCEEDED(m_outputList.As(IID_IOutputEvents, events)) && events) {
        OwnedBstr eventName;
        events->GetFrameEventName(listIndex, eventName.Out());
        if (eventName.Get()) m_frameEvent.Reset(OpenEventW(SYNCHRONIZE, false, eventName.Get()));
    }
}

std::int32_t CKestrumDlg::PlaceFirstFrame() {
    std::uint64_t position = 0;
    std::int64_t unusedTime = 0;
    if (FAILED(m_output->GetPosition(&position, &unusedTime))) return kNoPosition;
    m_nextFrame = position + static_cast<std::uint64_t>(static_cast<std::int64_t>(m_delayFrames));
    m_stop.store(false);
    return kStarted;
}

// Safe in every state, and nothing is given back before the worker has ended.
std::int32_t CKestrumDlg::StopPlayout() {
    m_stop.store(true);
    m_worker.Join();
    m_output.Reset();
    m_vbi.Reset();
    m_videoBufferResident.Reset();
    m_toneBufferResident.Reset();
    m_videoBuffer.reset();
    m_toneBuffer.reset();
    m_frameEvent.Reset();
    return 0;
}
