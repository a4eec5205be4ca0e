// CKestrumDlg: the control dialog, and the owner of the playout.
//
// The dialog's own handlers live in dialog/; the playout operations that are
// members of this class live in playout/ (playout.cpp: discovery, start and
// stop; pump.cpp: the frame pump and the worker), and the signal senders in
// signal/senders.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/kernel/event.h"
#include "platform/kernel/memory_lock.h"
#include "platform/kernel/thread.h"
#include "platform/ui/dialog_framework.h"
#include "playout/output_library.h"

namespace kestrum::playout {
struct PictureGeometry;
}
namespace kestrum::testing {
struct KestrumDlgState;
}

class CKestrumDlg : public CDialog {
public:
    static constexpr int kMaxOutputs = 16;

    CKestrumDlg();
    ~CKestrumDlg() override;

    // ---- Playout operations (playout/) ----
    std::int32_t DiscoverOutputs();
    std::int32_t StartPlayout();
    // Everything StartPlayout does but start the worker: tests drive the pump
    // step by step from here.
    std::int32_t PreparePlayout();
    std::int32_t StopPlayout();
    std::int32_t PumpFrame();
    void WorkerLoop();

    // ---- Signal senders (signal/) ----
    std::int32_t SendWipeFrame8(std::int32_t position);
    std::int32_t SendWipeField8(std::int32_t field, std::int32_t position);
    std::int32_t SendWipeFrame16(std::int32_t position);
    std::int32_t SendWipeField16(std::int32_t field, std::int32_t position);
    std::int32_t SendAudioSlice();
    std::int32_t SendAlivePacket8(std::int32_t field, std::int32_t pictureNumber);
    std::int32_t SendAlivePacket10(std::int32_t field, std::int32_t pictureNumber);

protected:
    // ---- PreparePlayout's steps, in the order the output sees them (playout/) ----
    void ResetPlayoutCounts();
    std::int32_t OpenSelectedOutput(std::int32_t* listIndex);
    std::int32_t ReadPictureFormat(VideoFormat* video, kestrum::playout::PictureGeometry* geometry);
    void OfferVideoDepth();
    void ReadVbiFormat(std::int32_t pictureWidth, std::size_t bufferBytes);
    std::int32_t AllocatePictureBuffer(std::size_t bufferBytes);
    std::int32_t PrepareTone();
    void ChooseDelay(double frameRate);
    void OpenFrameEvent(std::int32_t listIndex);
    std::int32_t PlaceFirstFrame();

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    // Every way the dialog ends (Enter, Escape, close box, system menu Close)
    // comes through these two; both stop a running playout first.
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM position);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnStart();
    void OnStop();
    void OnVideo10Bit();
    void OnVbi10Bit();
    DECLARE_MESSAGE_MAP()

private:
    // Tests and benchmarks reach the state below through this one view.
    friend struct kestrum::testing::KestrumDlgState;

    // ---- Controls ----
    HICON m_icon = nullptr;
    CComboBox m_outputCombo;
    CComboBox m_delayCombo;
    CButton m_video10BitCheck;
    CButton m_vbi10BitCheck;
    CStatic m_delayLabel;
    CStatic m_statusText;

    // ---- Playout state ----
    std::int32_t m_outputIds[kMaxOutputs];
    std::int32_t m_outputCount;
    ComPtr<IOutputList> m_outputList;
    ComPtr<IVideoOutput> m_output;
    ComPtr<IVbiOutput> m_vbi;
    std::uint64_t m_nextFrame;
    bool m_progressive;
    bool m_firstFieldFlag;
    std::int32_t m_width;
    std::int32_t m_lines;
    std::unique_ptr<std::uint8_t[]> m_videoBuffer;
    double m_samplesPerFrame;
    std::int32_t m_sampleRate;
    std::int32_t m_audioFrameBytes;
    std::uint32_t m_channelMask;
    std::unique_ptr<std::int16_t[]> m_toneBuffer;
    // 64-bit so a playout of more than 2^31 frames carries on; the senders
    // are fed values reduced to a period that keeps their cadence.
    std::int64_t m_frameCounter;
    std::int32_t m_dropCount;
    std::int32_t m_warningCount;
    std::atomic<bool> m_video10Bit{true};
    std::atomic<bool> m_vbi10Bit{true};
    std::int32_t m_vbiWidth;
    bool m_hd;
    std::int32_t m_vbiLine;
    UniqueHandle m_frameEvent;
    WorkerThread m_worker;
    std::atomic<bool> m_stop;
    std::int32_t m_delayFrames;
    // Frames in a row the output did not take (EndFrame answered 1). Past the
    // delay in frames the worker rests between tries instead of resending at
    // once.
    std::int32_t m_notTakenRun = 0;
    // Rests the worker took for that reason in this playout; written by the
    // worker, read once it has ended.
    std::uint64_t m_notTakenRests = 0;
    // The output library's reason for refusing the last Open, when it gave
    // one; written and read on the UI thread.
    std::u16string m_startFault;
    // What the worker got when it asked for playout priority; written by the
    // worker as it starts, read once it has ended.
    ThreadPriorityGrant m_workerPriority;
    // The picture and tone buffers kept resident while a playout runs, where
    // the system allows it. Declared after the buffers, so they let go first.
    ResidentMemory m_videoBufferResident;
    ResidentMemory m_toneBufferResident;
};
