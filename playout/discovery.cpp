// Finding the outputs the operator can choose from.
#include "dialog/kestrum_dlg.h"
#include "playout/operator_text.h"

namespace {
constexpr const char16_t* kNoRendererText = u"There is no video renderer!\n\nTurn off 'Title mixer' and try again";
constexpr const char16_t* kApplicationName = u"Kestrum";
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
