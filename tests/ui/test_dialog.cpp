#include "test_dialog.h"

#include <array>
#include <cstdint>

namespace kestrum::testing {

namespace {

constexpr DWORD kDialogStyle = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr DialogItemTemplate kTestItems[] = {
    // class                 id              text         icon        x   y   cx  cy  style
    {ControlClass::ComboBox, kComboId,       nullptr,     0,          5,  5,  80, 40, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlClass::Static,   kLabelId,       u"Na&me:",   0,          5,  22, 30, 8,  SS_LEFT},
    {ControlClass::Static,   kRawLabelId,    u"A&B",      0,          40, 22, 30, 8,  SS_CENTER | SS_NOPREFIX},
    {ControlClass::Button,   kGoId,          u"Go",       0,          5,  33, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button,   kAutoCheckId,   u"Auto",     0,          5,  50, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlClass::Button,   kManualCheckId, u"Manual",   0,          50, 50, 40, 10, BS_CHECKBOX | WS_TABSTOP},
    {ControlClass::Static,   kIconStaticId,  nullptr,     kTestIconId, 90, 5, 20, 20, SS_ICON},
    {ControlClass::Button,   IDOK,           u"OK",       0,          95, 63, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button,   IDCANCEL,       u"Cancel",   0,          95, 80, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

constexpr DialogItemTemplate kPlainItems[] = {
    {ControlClass::Static, IDC_STATIC, u"Plain", 0, 5, 5, 40, 8, SS_LEFT},
};

constexpr DialogTemplate kDialogs[] = {
    {kTestDialogId, kDialogStyle, 0, 140, 100, u"Test dialog", 8, u"MS Shell Dlg", kTestItems},
    {kPlainDialogId, DS_SHELLFONT | WS_POPUP | WS_CAPTION, 0, 60, 30, u"Plain", 8, u"MS Shell Dlg", kPlainItems},
};

constexpr StringResource kStrings[] = {{kTestStringId, u"&Extra"}};

template <int Size>
constexpr std::array<std::uint32_t, Size * Size> Solid(std::uint32_t colour) {
    std::array<std::uint32_t, Size * Size> pixels{};
    for (auto& pixel : pixels) pixel = colour;
    return pixels;
}
constexpr auto kRed16 = Solid<16>(0xFFFF0000);
constexpr auto kBlue32 = Solid<32>(0xFF0000FF);
constexpr IconImage kImages[] = {{16, kRed16}, {32, kBlue32}};
constexpr IconResource kIcons[] = {{kTestIconId, kImages}};

constexpr ResourceTable kTable = {kDialogs, kStrings, kIcons};

}  // namespace

TestResources::TestResources() { SetResourceTable(&kTable); }
TestResources::~TestResources() { SetResourceTable(nullptr); }

const DialogTemplate& TestTemplate() { return kDialogs[0]; }

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(kGoId, &TestDialog::OnGo)
    ON_BN_CLICKED(kAutoCheckId, &TestDialog::OnAutoCheck)
    ON_BN_CLICKED(kManualCheckId, &TestDialog::OnManualCheck)
END_MESSAGE_MAP()

void TestDialog::DoDataExchange(CDataExchange* exchange) {
    calls.push_back("DoDataExchange");
    DDX_Control(exchange, kComboId, m_combo);
    DDX_Control(exchange, kLabelId, m_label);
    DDX_Control(exchange, kAutoCheckId, m_autoCheck);
    DDX_Control(exchange, kManualCheckId, m_manualCheck);
    DDX_Control(exchange, 999, m_unbound);
}

BOOL TestDialog::OnInitDialog() {
    calls.push_back("OnInitDialog");
    CDialog::OnInitDialog();
    if (endInInit != 0) EndDialog(endInInit);
    return TRUE;
}

void TestDialog::OnOK() {
    calls.push_back("OnOK");
    CDialog::OnOK();
}

void TestDialog::OnCancel() {
    calls.push_back("OnCancel");
    CDialog::OnCancel();
}

void TestDialog::OnSysCommand(UINT id, LPARAM position) {
    calls.push_back("OnSysCommand " + std::to_string(id));
    CDialog::OnSysCommand(id, position);
}

void TestDialog::OnGo() {
    calls.push_back("OnGo");
    if (goDisablesItself) GetDlgItem(kGoId)->EnableWindow(FALSE);
}

void TestDialog::OnAutoCheck() {
    calls.push_back("OnAutoCheck");
    autoCheckSeenInHandler = m_autoCheck.GetCheck();
}

void TestDialog::OnManualCheck() { calls.push_back("OnManualCheck"); }

}  // namespace kestrum::testing
