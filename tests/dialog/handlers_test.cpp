// The dialog's handlers: Start and Stop, the 10-bit boxes, the About box and
// the ways the dialog closes.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/dialog_fixture.h"
#include "support/ui_test_session.h"
#include "platform/kernel/diagnostic_log.h"
#include "platform/ui/control_inspection.h"
#include "support/temp_directory.h"
#include "res/resource.h"

namespace kestrum::testing {
namespace {

using HandlersTest = KestrumDialogTest;

// The delay is locked while a playout runs, but the output box stays usable in both states.
TEST_F(HandlersTest, StartAndStopSwitchTheControlsBetweenIdleAndRunning) {
    OpenWithTwoOutputs();
    Click(IDC_START);
    EXPECT_TRUE(State().m_worker.HoldsThread());
    EXPECT_FALSE(Item(IDC_START).IsWindowEnabled());
    EXPECT_TRUE(Item(IDC_STOP).IsWindowEnabled());
    EXPECT_FALSE(State().m_delayCombo.IsWindowEnabled());
    EXPECT_TRUE(State().m_outputCombo.IsWindowEnabled());

    Click(IDC_STOP);
    EXPECT_FALSE(State().m_worker.HoldsThread());
    EXPECT_TRUE(Item(IDC_START).IsWindowEnabled());
    EXPECT_FALSE(Item(IDC_STOP).IsWindowEnabled());
    EXPECT_TRUE(State().m_delayCombo.IsWindowEnabled());
    EXPECT_TRUE(State().m_outputCombo.IsWindowEnabled());
}

TEST_F(HandlersTest, FailedStartCleansUpAndStaysIdle) {
    OpenWithTwoOutputs();
    vo::Faults faults;
    // Makes opening the output fail, so the start breaks off after the click and must release what
    // it had acquired so far.
    faults.open = vo::OpenFault::kNoVideoInterface;
    vo::SetFaults(faults);
    Click(IDC_START);
    EXPECT_FALSE(State().m_worker.HoldsThread());
    EXPECT_FALSE(State().m_output);
    EXPECT_TRUE(Item(IDC_START).IsWindowEnabled());
    EXPECT_FALSE(Item(IDC_STOP).IsWindowEnabled());
    EXPECT_TRUE(State().m_delayCombo.IsWindowEnabled());

    // With the fault gone the same dialog must start normally, which shows that the failed attempt
    // left nothing behind that blocks a new one.
    vo::ClearFaults();
    Click(IDC_START);  // the operator may try again
    EXPECT_TRUE(State().m_worker.HoldsThread());
}

// A refused Start is said on the status line, with the output's reason
// where it gave one, never as "No drops"; and the line goes to the log.
TEST_F(HandlersTest, RefusedStartSaysWhyOnTheStatusLineAndInTheLog) {
    TempDirectory logFolder;
    kestrum::kernel::SetDiagnosticLogForTesting(logFolder.Path(), kestrum::kernel::kDiagnosticLogMaxBytes);
    OpenWithTwoOutputs();
    struct Case {
        const char* name;
        vo::OpenFault fault;
        std::u16string status;
    } const cases[] = {
        {"LibraryGivesItsReason", vo::OpenFault::kFails,
         u"Start failed: the output refused to open (a fault set for testing)"},
        // Right after a refusal with a reason: that reason is not reused.
        {"NoObject", vo::OpenFault::kNoObject, u"Start failed: the output could not be opened"},
        {"NoVideoInterface", vo::OpenFault::kNoVideoInterface, u"Start failed: the output could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vo::Faults faults;
        faults.open = c.fault;
        vo::SetFaults(faults);
        Click(IDC_START);
        EXPECT_EQ(kestrum_ui::InspectControl(State().m_statusText).text, c.status);
        EXPECT_TRUE(Item(IDC_START).IsWindowEnabled());
    }
    kestrum::kernel::SetDiagnosticLogForTesting({}, kestrum::kernel::kDiagnosticLogMaxBytes);
    std::ifstream log(std::filesystem::path(logFolder.Path()) / kestrum::kernel::kDiagnosticLogName);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find(" kestrum: Alpha one: Start failed: the output refused to open (a fault set for testing)"),
              std::string::npos)
        << line;

    vo::ClearFaults();
    Click(IDC_START);
    EXPECT_EQ(kestrum_ui::InspectControl(State().m_statusText).text, u"No drops");
}

TEST_F(HandlersTest, TenBitBoxesSetTheirFlagsAtAnyTime) {
    OpenWithTwoOutputs();
    // Both flags are on after start-up, so the first click on a box clears its flag and the second
    // sets it again. Checking the other flag in between shows that the boxes do not affect each
    // other.
    Click(IDC_VIDEO_10BIT);
    EXPECT_FALSE(State().m_video10Bit);
    EXPECT_TRUE(State().m_vbi10Bit);
    Click(IDC_VBI_10BIT);
    EXPECT_FALSE(State().m_vbi10Bit);

    Click(IDC_START);  // also during a playout
    Click(IDC_VIDEO_10BIT);
    EXPECT_TRUE(State().m_video10Bit);
    Click(IDC_VBI_10BIT);
    EXPECT_TRUE(State().m_vbi10Bit);
}

// Stop leaves the check boxes as the start left them.
TEST_F(HandlersTest, StopDoesNotTouchTheCheckBoxes) {
    OpenWithTwoOutputs();
    Click(IDC_VIDEO_10BIT);
    Click(IDC_START);
    // The state is recorded after the start and compared after the stop, so this test does not fix
    // what a start itself does to the boxes.
    const int videoCheck = State().m_video10BitCheck.GetCheck();
    const BOOL vbiEnabled = State().m_vbi10BitCheck.IsWindowEnabled();
    Click(IDC_STOP);
    EXPECT_EQ(State().m_video10BitCheck.GetCheck(), videoCheck);
    EXPECT_EQ(State().m_vbi10BitCheck.IsWindowEnabled(), vbiEnabled);
}

class AboutBoxTest : public KestrumDialogTest {
protected:
    // Answers every modal dialog by pressing its OK button, and counts the About boxes.
    void SetUp() override {
        KestrumDialogTest::SetUp();
        // Stands in for the operator while a modal dialog runs. It must be set before anything
        // opens one, and it has to press OK, or the modal call would have nobody to end it.
        SetModalHookForTesting([this](CDialog& running) {
            if (running.GetTemplateId() == IDD_ABOUTBOX) {
                ++aboutBoxes_;
                // The texts are copied while the box is still up, because the click below ends it.
                caption_ = running.GetWindowText();
                okText_ = running.GetDlgItem(IDOK)->GetWindowText();
            }
            running.GetDlgItem(IDOK)->SendMessage(BM_CLICK);
        });
        OpenWithTwoOutputs();
    }
    int aboutBoxes_ = 0;
    std::u16string caption_;
    std::u16string okText_;
};

TEST_F(AboutBoxTest, EveryCommandFrom0x10To0x1FOpensIt) {
    // On Windows the low four bits of a system command are reserved for the system, so a handler
    // must ignore them: 0x10 to 0x1F are 16 forms of one command, and each must open one box.
    for (UINT id = 0x10; id <= 0x1F; ++id) dialog_->SendMessage(WM_SYSCOMMAND, id);
    EXPECT_EQ(aboutBoxes_, 16);
    EXPECT_EQ(caption_, u"About Kestrum");
    EXPECT_EQ(okText_, u"OK");
    EXPECT_FALSE(dialog_->HasEnded());
}

TEST_F(AboutBoxTest, OtherSystemCommandsDoNotOpenIt) {
    // 0x0F and 0x20 lie directly on either side of the accepted range and catch a mask or
    // comparison that is off by one; the other two are ordinary system commands.
    for (UINT id : {0x0FU, 0x20U, SC_MOVE, SC_SIZE}) dialog_->SendMessage(WM_SYSCOMMAND, id);
    EXPECT_EQ(aboutBoxes_, 0);
    EXPECT_FALSE(dialog_->HasEnded());
}

// One way to close the dialog: the action that does it and the result the dialog must then report.
struct ClosingCase {
    const char* name;
    std::function<void(CKestrumDlg&)> close;
    int result;
    // GoogleTest finds this by argument lookup and prints the name in place of the object's bytes.
    friend void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }
};

class ClosingTest : public KestrumDialogTest, public ::testing::WithParamInterface<ClosingCase> {};

// However the dialog is closed during a playout, the playout ends first.
TEST_P(ClosingTest, StopsTheRunningPlayout) {
    OpenWithTwoOutputs();
    Click(IDC_START);
    // Without a running worker the checks after closing would pass without proving anything.
    ASSERT_TRUE(State().m_worker.HoldsThread());
    GetParam().close(*dialog_);
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->GetEndResult(), GetParam().result);
    // By the time the dialog reports its end, the worker thread must be joined and both the output
    // and the VBI object released.
    EXPECT_FALSE(State().m_worker.HoldsThread());
    EXPECT_FALSE(State().m_output);
    EXPECT_FALSE(State().m_vbi);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ClosingTest,
    ::testing::Values(
        // In the output list: Start hands the focus on to Stop, where Enter
        // would press Stop, as on any dialog.
        ClosingCase{"Enter",
                    [](CKestrumDlg& d) { kestrum_ui::PressKey(*d.GetDlgItem(IDC_OUTPUT), kestrum_ui::Key::Return); },
                    IDOK},
        ClosingCase{"Escape", [](CKestrumDlg& d) { kestrum_ui::PressKey(d, kestrum_ui::Key::Escape); }, IDCANCEL},
        ClosingCase{"CloseBox", [](CKestrumDlg& d) { kestrum_ui::ClickCloseBox(d); }, IDCANCEL},
        ClosingCase{"SystemMenuClose", [](CKestrumDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE); }, IDCANCEL},
        // Ctrl+C or a service manager's stop, once the UI thread gets to it.
        ClosingCase{"TerminationSignal",
                    [](CKestrumDlg&) {
                        ASSERT_EQ(TestUiSession().CloseWindowsOnTerminationSignals(), 0);
                        std::raise(SIGTERM);
                        kestrum_ui::UiSession::ProcessEvents();
                    },
                    IDCANCEL}),
    [](const ::testing::TestParamInfo<ClosingCase>& param) { return std::string(param.param.name); });

// A keyboard-only operator: Tab to Start, then Space on Start, Stop and Start
// again, each of which disables the button pressed and leaves the focus on
// the one it enabled; Escape closes the dialog.
TEST_F(HandlersTest, KeyboardAloneStartsStopsAndCloses) {
    OpenWithTwoOutputs();
    const int controls[] = {IDC_OUTPUT, IDC_START, IDC_STOP, IDC_DELAY, IDC_VIDEO_10BIT, IDC_VBI_10BIT, IDOK, IDCANCEL};
    // The one control with the focus, or 0.
    auto focused = [&] {
        for (const int id : controls) {
            CWnd* item = dialog_->GetDlgItem(id);
            if (item && kestrum_ui::InspectControl(*item).focused) return id;
        }
        return 0;
    };
    // Each button hands the focus to the one it has just enabled, so Space
    // after Space goes on starting and stopping, and never reaches a check
    // box (which would make the next run 8-bit).
    struct Step {
        const char* label;
        int button;
        bool runningAfter;
        int focusAfter;
    } const steps[] = {{"Start", IDC_START, true, IDC_STOP},
                       {"Stop", IDC_STOP, false, IDC_START},
                       {"Start again", IDC_START, true, IDC_STOP}};
    dialog_->ShowWindow(SW_SHOW);
    kestrum_ui::PressKey(*dialog_, kestrum_ui::Key::Tab);  // from the output list to the delay list
    kestrum_ui::PressKey(*dialog_, kestrum_ui::Key::Tab);  // to Start
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        ASSERT_EQ(focused(), step.button);
        kestrum_ui::PressKey(Item(step.button), kestrum_ui::Key::Space);
        EXPECT_EQ(State().m_worker.HoldsThread(), step.runningAfter);
        ASSERT_FALSE(Item(step.button).IsWindowEnabled());
        ASSERT_EQ(focused(), step.focusAfter);
    }
    EXPECT_TRUE(State().m_video10Bit);
    EXPECT_EQ(State().m_video10BitCheck.GetCheck(), BST_CHECKED);
    kestrum_ui::PressKey(*dialog_, kestrum_ui::Key::Escape);
    EXPECT_TRUE(dialog_->HasEnded());
    EXPECT_EQ(dialog_->GetEndResult(), IDCANCEL);
}

TEST_F(HandlersTest, DestroyingARunningDialogStopsThePlayoutFirst) {
    OpenWithTwoOutputs();
    Click(IDC_START);
    ASSERT_TRUE(State().m_worker.HoldsThread());
    // Nothing is checked afterwards, as there is no dialog left to ask; the test fails by crashing
    // or hanging if the order of destruction is wrong.
    dialog_.reset();  // must join the worker before the state it uses goes away
}

}  // namespace
}  // namespace kestrum::testing
