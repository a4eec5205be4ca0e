// The one way tests and benchmarks reach the dialog's private state: a view
// of references onto its controls and playout fields, named as the dialog
// names them. The dialog befriends it; nothing else sees those fields.
#pragma once

#include "dialog/kestrum_dlg.h"

namespace kestrum::testing {

// Because the members are references, a read shows the dialog's value at that moment and a write
// changes the dialog itself. A view must not outlive its dialog: the fixture's State() builds a
// new one for each call, and one kept across CloseDialog() would dangle. A const view still allows
// writes, since const does not reach through a reference.
struct KestrumDlgState {
    // Binds every reference and copies nothing. A field renamed or removed in the dialog stops
    // this from compiling, so the two stay in step.
    explicit KestrumDlgState(CKestrumDlg& dialog)
        : m_icon(dialog.m_icon),
          m_outputCombo(dialog.m_outputCombo),
          m_delayCombo(dialog.m_delayCombo),
          m_video10BitCheck(dialog.m_video10BitCheck),
          m_vbi10BitCheck(dialog.m_vbi10BitCheck),
          m_delayLabel(dialog.m_delayLabel),
          m_statusText(dialog.m_statusText),
          m_outputIds(dialog.m_outputIds),
          m_outputCount(dialog.m_outputCount),
          m_outputList(dialog.m_outputList),
          m_output(dialog.m_output),
          m_vbi(dialog.m_vbi),
          m_nextFrame(dialog.m_nextFrame),
          m_progressive(dialog.m_progressive),
          m_firstFieldFlag(dialog.m_firstFieldFlag),
          m_width(dialog.m_width),
          m_lines(dialog.m_lines),
          m_videoBuffer(dialog.m_videoBuffer),
          m_samplesPerFrame(dialog.m_samplesPerFrame),
          m_sampleRate(dialog.m_sampleRate),
          m_audioFrameBytes(dialog.m_audioFrameBytes),
          m_channelMask(dialog.m_channelMask),
          m_toneBuffer(dialog.m_toneBuffer),
          m_frameCounter(dialog.m_frameCounter),
          m_dropCount(dialog.m_dropCount),
          m_warningCount(dialog.m_warningCount),
          m_video10Bit(dialog.m_video10Bit),
          m_vbi10Bit(dialog.m_vbi10Bit),
          m_vbiWidth(dialog.m_vbiWidth),
          m_hd(dialog.m_hd),
          m_vbiLine(dialog.m_vbiLine),
          m_frameEvent(dialog.m_frameEvent),
          m_worker(dialog.m_worker),
          m_stop(dialog.m_stop),
          m_delayFrames(dialog.m_delayFrames),
          m_notTakenRun(dialog.m_notTakenRun),
          m_notTakenRests(dialog.m_notTakenRests),
          m_workerPriority(dialog.m_workerPriority),
          m_videoBufferResident(dialog.m_videoBufferResident),
          m_toneBufferResident(dialog.m_toneBufferResident) {}

    HICON& m_icon;
    CComboBox& m_outputCombo;
    CComboBox& m_delayCombo;
    CButton& m_video10BitCheck;
    CButton& m_vbi10BitCheck;
    CStatic& m_delayLabel;
    CStatic& m_statusText;
    // A reference to the whole array keeps its length in the type, so range-for and std::size work
    // on it as they would in the dialog.
    std::int32_t (&m_outputIds)[CKestrumDlg::kMaxOutputs];
    std::int32_t& m_outputCount;
    ComPtr<IOutputList>& m_outputList;
    // Refers to the dialog's own smart pointer, so looking at it takes no extra reference on the
    // output, and ExpectNothingHeld() can test whether the dialog has let go.
    ComPtr<IVideoOutput>& m_output;
    ComPtr<IVbiOutput>& m_vbi;
    std::uint64_t& m_nextFrame;
    bool& m_progressive;
    bool& m_firstFieldFlag;
    std::int32_t& m_width;
    std::int32_t& m_lines;
    // Ownership stays with the dialog; moving out of this reference would take its buffer away.
    std::unique_ptr<std::uint8_t[]>& m_videoBuffer;
    double& m_samplesPerFrame;
    std::int32_t& m_sampleRate;
    std::int32_t& m_audioFrameBytes;
    std::uint32_t& m_channelMask;
    std::unique_ptr<std::int16_t[]>& m_toneBuffer;
    std::int64_t& m_frameCounter;
    std::int32_t& m_dropCount;
    std::int32_t& m_warningCount;
    // An atomic cannot be copied, and access through the reference stays atomic.
    std::atomic<bool>& m_video10Bit;
    std::atomic<bool>& m_vbi10Bit;
    std::int32_t& m_vbiWidth;
    bool& m_hd;
    std::int32_t& m_vbiLine;
    UniqueHandle& m_frameEvent;
    WorkerThread& m_worker;
    std::atomic<bool>& m_stop;
    // PlayoutTest::FilledToTheDelay() adds this to the output's position to find the last frame
    // that should be queued.
    std::int32_t& m_delayFrames;
    std::int32_t& m_notTakenRun;
    std::uint64_t& m_notTakenRests;
    ThreadPriorityGrant& m_workerPriority;
    ResidentMemory& m_videoBufferResident;
    ResidentMemory& m_toneBufferResident;
};

}  // namespace kestrum::testing
