// CKestrumDlg: construction, template binding, initialisation, the handlers
// of the dialog's own controls, the system menu and the minimised picture.
#include "dialog/kestrum_dlg.h"

#include <string>

#include "platform/kernel/diagnostic_log.h"
#include "playout/rules.h"
#include "playout/start_result.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CKestrumDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_START, &CKestrumDlg::OnStart)
    ON_BN_CLICKED(IDC_STOP, &CKestrumDlg::OnStop)
    ON_BN_CLICKED(IDC_VIDEO_10BIT, &CKestrumDlg::OnVideo10Bit)
    ON_BN_CLICKED(IDC_VBI_10BIT, &CKestrumDlg::OnVbi10Bit)
END_MESSAGE_MAP()

CKestrumDlg::CKestrumDlg() : CDialog(IDD_MAIN_DIALOG, nullptr), m_icon(LoadIconResource(IDR_MAINFRAME)) {}

CKestrumDlg::~CKestrumDlg() {
    // Every closing path stops the playout already; this covers a dialog that
    // is destroyed without having been closed.
    StopPlayout();
    m_vbi.Reset();
    m_output.Reset();
    m_outputList.Reset();
}

void CKestrumDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_OUTPUT, m_outputCombo);
    DDX_Control(exchange, IDC_DELAY, m_delayCombo);
    DDX_Control(exchange, IDC_VIDEO_10BIT, m_video10BitCheck);
    DDX_Control(exchange, IDC_VBI_10BIT, m_vbi10BitCheck);
    DDX_Control(exchange, IDC_DELAY_FRAMES, m_delayLabel);
    DDX_Control(exchange, IDC_STATUS, m_statusText);
}

BOOL CKestrumDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        std::u16string aboutText;
        LoadStringResource(IDS_ABOUTBOX, &aboutText);
        if (!aboutText.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
        }
    }

    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);

    // With no usable output the dialog ends here; the remaining steps still
    // run on the empty lists, and the dialog closes without being operated.
    if (DiscoverOutputs() != 0) EndDialog(IDCANCEL);

    m_outputCombo.SetCurSel(0);

    for (const char16_t* delay : {u"50ms", u"100ms", u"150ms", u"200ms", u"250ms"}) m_delayCombo.AddString(delay);
    m_delayCombo.SetCurSel(1);

    m_delayLabel.SetWindowText(u"");

    m_video10BitCheck.SetCheck(m_video10Bit ? BST_CHECKED : BST_UNCHECKED);
    m_vbi10BitCheck.SetCheck(m_vbi10Bit ? BST_CHECKED : BST_UNCHECKED);

    GetDlgItem(IDC_START)->EnableWindow(TRUE);
    GetDlgItem(IDC_STOP)->EnableWindow(FALSE);
    return TRUE;
}

void CKestrumDlg::OnOK() {
    StopPlayout();
    CDialog::OnOK();
}

void CKestrumDlg::OnCancel() {
    StopPlayout();
    CDialog::OnCancel();
}

void CKestrumDlg::OnSysCommand(UINT id, LPARAM position) {
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CDialog about(IDD_ABOUTBOX, this);
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, position);
    }
}

void CKestrumDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    const int x = (client.Width() - iconWidth + 1) / 2;
    const int y = (client.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_icon);
}

HCURSOR CKestrumDlg::OnQueryDragIcon() { return m_icon; }

void CKestrumDlg::OnStart() {
    if (const std::int32_t result = StartPlayout(); result != 0) {
        StopPlayout();
        // Said where the operator looks, and in the log for later; the
        // controls stay as they are, ready for another Start.
        const std::u16string text =
            u"Start failed: " + (m_startFault.empty() ? kestrum::playout::StartResultText(result) : m_startFault);
        m_statusText.SetWindowText(text.c_str());
        kestrum::kernel::WriteDiagnostic("kestrum: " + kestrum::playout::Utf8Text(m_outputCombo.GetLBText(m_outputCombo.GetCurSel())) +
                                         ": " + kestrum::playout::Utf8Text(text));
        return;
    }
    m_delayCombo.EnableWindow(FALSE);
    GetDlgItem(IDC_STOP)->EnableWindow(TRUE);
    GetDlgItem(IDC_START)->EnableWindow(FALSE);
}

void CKestrumDlg::OnStop() {
    StopPlayout();
    GetDlgItem(IDC_START)->EnableWindow(TRUE);
    // The keyboard goes on from Start, the button that can act now, before
    // Stop lets the focus go on to the next tab stop (a check box, which a
    // Space would then clear).
    GotoDlgCtrl(GetDlgItem(IDC_START));
    GetDlgItem(IDC_STOP)->EnableWindow(FALSE);
    m_delayCombo.EnableWindow(TRUE);
}

void CKestrumDlg::OnVideo10Bit() { m_video10Bit = m_video10BitCheck.GetCheck() == BST_CHECKED; }

void CKestrumDlg::OnVbi10Bit() { m_vbi10Bit = m_vbi10BitCheck.GetCheck() == BST_CHECKED; }
