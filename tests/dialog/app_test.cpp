// The application object runs the dialog once, modally, inside one
// initialisation of the component runtime, and ends without a message loop.
#include "app/kestrum_app.h"
#include "support/dialog_fixture.h"
#include "platform/com/com.h"
#include "res/resource.h"

namespace kestrum::testing {
namespace {

using AppTest = KestrumDialogTest;

TEST_F(AppTest, InitInstanceRunsTheMainDialogModallyAndReturnsFalse) {
    vo::SetEntries({NamedEntry("1080i50", "Alpha", "one")});
    CKestrumApp app;
    ASSERT_EQ(AfxGetApp(), &app);

    bool sawMainDialog = false;
    SetModalHookForTesting([&](CDialog& running) {
        sawMainDialog = running.GetTemplateId() == IDD_MAIN_DIALOG && app.m_pMainWnd == &running;
        running.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_TRUE(sawMainDialog);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.GetRegistryKey(), u"Local AppWizard-Generated Applications");

    // The runtime was shut down again: this thread's next initialisation is the first.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST_F(AppTest, WithoutUsableOutputTheOperatorIsToldAndTheDialogCloses) {
    vo::SetEntries({});
    CKestrumApp app;
    int modalRuns = 0;
    SetModalHookForTesting([&](CDialog& running) {
        ++modalRuns;
        running.EndDialog(IDOK);
    });
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_EQ(modalRuns, 0);  // ended during initialisation, never operated
    ASSERT_EQ(messageBoxes_.size(), 1u);
}

}  // namespace
}  // namespace kestrum::testing
