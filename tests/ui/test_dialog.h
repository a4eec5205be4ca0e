// A small dialog template and a dialog class on it that records what the
// framework calls, for the framework's own tests.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog_framework.h"

namespace kestrum::testing {

inline constexpr UINT kTestDialogId = 500;
inline constexpr UINT kPlainDialogId = 501;  // no system menu, no default button
inline constexpr UINT kTestIconId = 7;
inline constexpr UINT kTestStringId = 8;

inline constexpr int kComboId = 10;
inline constexpr int kLabelId = 11;      // "Na&me:", mnemonic
inline constexpr int kRawLabelId = 12;   // "A&B", ampersands as typed
inline constexpr int kGoId = 13;         // push button
inline constexpr int kAutoCheckId = 14;  // toggles itself
inline constexpr int kManualCheckId = 15;
inline constexpr int kIconStaticId = 16;

// Installs the test resources for the life of the object.
class TestResources {
public:
    TestResources();
    ~TestResources();
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;
};

const DialogTemplate& TestTemplate();

class TestDialog : public CDialog {
public:
    explicit TestDialog(UINT templateId = kTestDialogId) : CDialog(templateId) {}

    CComboBox m_combo;
    CStatic m_label;
    CButton m_autoCheck;
    CButton m_manualCheck;
    CStatic m_unbound;  // bound to an id the template lacks

    std::vector<std::string> calls;
    int endInInit = 0;  // non-zero: OnInitDialog ends the dialog with it
    int autoCheckSeenInHandler = -1;
    bool goDisablesItself = false;  // OnGo disables the Go button, as Start does

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM position);
    void OnGo();
    void OnAutoCheck();
    void OnManualCheck();

    DECLARE_MESSAGE_MAP()
};

}  // namespace kestrum::testing
