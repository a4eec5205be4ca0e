// The control dialog after start-up: controls, layout, system menu, icons.
#include "support/dialog_fixture.h"
#include "platform/ui/control_inspection.h"
#include "res/resource.h"

namespace kestrum::testing {
namespace {

using kestrum_ui::ControlKind;
using kestrum_ui::InspectControl;
using kestrum_ui::ShownControl;
using StartupTest = KestrumDialogTest;

// Checks the state twice: first through the dialog's own members, then through what the controls
// really show, so a member that has lost touch with its control is noticed.
TEST_F(StartupTest, OpensOnTheFirstOutputWithIdleControls) {
    OpenWithTwoOutputs();
    EXPECT_TRUE(messageBoxes_.empty());
    EXPECT_FALSE(dialog_->HasEnded());

    ASSERT_EQ(State().m_outputCombo.GetCount(), 2);
    EXPECT_EQ(State().m_outputCombo.GetCurSel(), 0);
    EXPECT_EQ(State().m_outputCombo.GetLBText(0), u"Alpha one");
    EXPECT_EQ(State().m_outputCombo.GetLBText(1), u"Beta two");

    std::vector<std::u16string> delays;
    for (int i = 0; i < State().m_delayCombo.GetCount(); ++i) delays.push_back(State().m_delayCombo.GetLBText(i));
    EXPECT_EQ(delays, (std::vector<std::u16string>{u"50ms", u"100ms", u"150ms", u"200ms", u"250ms"}));
    // Index 1 of the list above is "100ms", the same text the shown box must give further down.
    EXPECT_EQ(State().m_delayCombo.GetCurSel(), 1);

    EXPECT_EQ(State().m_video10BitCheck.GetCheck(), BST_CHECKED);
    EXPECT_EQ(State().m_vbi10BitCheck.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(Item(IDC_START).IsWindowEnabled());
    EXPECT_FALSE(Item(IDC_STOP).IsWindowEnabled());
    EXPECT_TRUE(State().m_delayCombo.IsWindowEnabled());
    EXPECT_TRUE(State().m_outputCombo.IsWindowEnabled());
    // The frame count has no value until a playout runs, so the label is blank, while the status
    // shows its placeholder "---".
    EXPECT_EQ(State().m_delayLabel.GetWindowText(), u"");
    EXPECT_EQ(State().m_statusText.GetWindowText(), u"---");

    // What the operator sees agrees.
    const ShownControl output = InspectControl(State().m_outputCombo);
    EXPECT_EQ(output.items, (std::vector<std::u16string>{u"Alpha one", u"Beta two"}));
    EXPECT_EQ(output.text, u"Alpha one");
    EXPECT_EQ(InspectControl(State().m_delayCombo).text, u"100ms");
    EXPECT_TRUE(InspectControl(State().m_video10BitCheck).checked);
    EXPECT_TRUE(InspectControl(State().m_vbi10BitCheck).checked);
    EXPECT_TRUE(InspectControl(Item(IDC_START)).enabled);
    EXPECT_FALSE(InspectControl(Item(IDC_STOP)).enabled);
    EXPECT_EQ(InspectControl(State().m_statusText).text, u"---");
}

// Compares addresses: looking up an id must return the dialog's own member, not some other wrapper
// for the same control. Otherwise changes made through the member and through the id could go to
// different objects.
TEST_F(StartupTest, ControlsAreBoundToTheirTemplateControls) {
    OpenWithTwoOutputs();
    const std::pair<int, const CWnd*> bindings[] = {
        {IDC_OUTPUT, &State().m_outputCombo},        {IDC_DELAY, &State().m_delayCombo},
        {IDC_VIDEO_10BIT, &State().m_video10BitCheck}, {IDC_VBI_10BIT, &State().m_vbi10BitCheck},
        {IDC_DELAY_FRAMES, &State().m_delayLabel},    {IDC_STATUS, &State().m_statusText},
    };
    for (const auto& [id, member] : bindings) {
        EXPECT_EQ(dialog_->GetDlgItem(id), member) << id;
        // A member may be found under its id and still lack a window, so both are checked; the id
        // is printed to tell which row failed.
        EXPECT_TRUE(member->HasWindow()) << id;
    }
}

// The main dialog as the operator sees it, in dialog units.
struct ExpectedControl {
    int id;
    ControlKind kind;
    std::u16string text;
    // Left, top, width and height within the client area. For a combo box the height includes the
    // opened list, so it is larger than the box the operator sees when closed.
    int x, y, cx, cy;
};

// The rows line up: the output box ends at 7 + 162 = 169 and so does Stop at 96 + 73, which leaves
// a margin of 7 in the 176 units of width. When the template changes, change these rows with it.
const ExpectedControl kMainControls[] = {
    {IDC_OUTPUT, ControlKind::ComboBox, u"", 7, 7, 162, 37},
    {IDC_STATIC, ControlKind::Label, u"Delay:", 7, 26, 21, 8},
    {IDC_DELAY, ControlKind::ComboBox, u"", 30, 25, 43, 44},
    {IDC_DELAY_FRAMES, ControlKind::Label, u"", 79, 27, 44, 8},  // "(--- frames)" until start-up clears it
    {IDC_START, ControlKind::PushButton, u"Start", 7, 42, 73, 14},
    {IDC_STOP, ControlKind::PushButton, u"Stop", 96, 42, 73, 14},
    {IDC_VIDEO_10BIT, ControlKind::CheckBox, u"10 bits Video", 7, 60, 57, 10},
    {IDC_VBI_10BIT, ControlKind::CheckBox, u"10 bits VBI", 97, 60, 51, 10},
    {IDC_STATUS, ControlKind::Label, u"---", 7, 76, 162, 8},
};

TEST_F(StartupTest, LayoutFollowsTheMainDialogTemplate) {
    OpenWithTwoOutputs();
    EXPECT_EQ(dialog_->GetWindowText(), u"Kestrum");
    EXPECT_EQ(InspectControl(*dialog_).text, u"Kestrum");
    // Dialog units depend on the dialog's font, so the expected size is converted by the dialog
    // itself instead of being written in pixels. The check of dialogUnits covers the way back.
    CRect expectedClient(0, 0, 176, 91);
    dialog_->MapDialogRect(&expectedClient);
    CRect client;
    dialog_->GetClientRect(&client);
    EXPECT_EQ(client, expectedClient);
    EXPECT_EQ(InspectControl(*dialog_).dialogUnits, CRect(0, 0, 176, 91));

    for (const ExpectedControl& expected : kMainControls) {
        // Adds the control's id to each failure message from this round of the loop.
        SCOPED_TRACE(expected.id);
        CWnd* control = dialog_->GetDlgItem(expected.id);
        ASSERT_NE(control, nullptr);
        const ShownControl shown = InspectControl(*control);
        EXPECT_EQ(shown.kind, expected.kind);
        EXPECT_EQ(control->GetWindowText(), expected.text);

        // The table gives width and height but a rectangle takes right and bottom edges: Start
        // with 7, 42, 73, 14 becomes 7, 42, 80, 56.
        const CRect units(expected.x, expected.y, expected.x + expected.cx, expected.y + expected.cy);
        CRect rect = units;
        dialog_->MapDialogRect(&rect);
        CRect actual;
        if (expected.kind == ControlKind::ComboBox) {
            static_cast<CComboBox*>(control)->GetDroppedControlRect(&actual);  // box and opened list
            // The box itself is as wide as the template says and starts where it does.
            EXPECT_EQ(shown.dialogUnits.left, units.left);
            EXPECT_EQ(shown.dialogUnits.top, units.top);
            // The bottom edge is left out, because the template's height covers the opened list
            // and not the closed box.
            EXPECT_EQ(shown.dialogUnits.right, units.right);
        } else {
            control->GetWindowRect(&actual);
            EXPECT_EQ(shown.text, expected.text);
            // For the other kinds the shown control must match in full, both in pixels and in
            // dialog units.
            EXPECT_EQ(shown.clientPixels, rect);
            EXPECT_EQ(shown.dialogUnits, units);
        }
        // Both calls above return screen coordinates, while the expected rectangle is relative to
        // the client area; without this step the result would depend on where the window stands.
        dialog_->ScreenToClient(&actual);
        EXPECT_EQ(actual, rect);

        // Everything the operator works with is reached with Tab.
        EXPECT_EQ(shown.tabStop, expected.kind != ControlKind::Label);
    }
    EXPECT_TRUE(InspectControl(State().m_statusText).textCentred);
}

TEST_F(StartupTest, SystemMenuGetsTheAboutEntryAfterASeparator) {
    OpenWithTwoOutputs();
    // FALSE asks for the window's own menu as it is now; TRUE would reset it to the default and
    // lose the added entry.
    CMenu* menu = dialog_->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = menu->GetMenuItemCount();
    // Stops here if there are too few entries, since count - 2 below would be a negative position.
    ASSERT_GE(count, 2);
    EXPECT_TRUE(menu->IsSeparator(count - 2));
    EXPECT_EQ(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
    // The "&" marks the letter after it as the access key and is part of the stored text.
    EXPECT_EQ(menu->GetMenuItemText(count - 1), u"&About Kestrum...");
    // The platform's own entries come first.
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);
}

TEST_F(StartupTest, ApplicationIconServesWindowAndDragImage) {
    OpenWithTwoOutputs();
    ASSERT_NE(State().m_icon, nullptr);
    // Loading the resource a second time must give the same handle, so the icon is shared and not
    // copied on each load.
    EXPECT_EQ(State().m_icon, LoadIconResource(IDR_MAINFRAME));
    // TRUE asks for the large icon and FALSE for the small one; one handle serves both.
    EXPECT_EQ(dialog_->GetIcon(TRUE), State().m_icon);
    EXPECT_EQ(dialog_->GetIcon(FALSE), State().m_icon);
    // The message returns the icon handle as its numeric result, hence the cast.
    EXPECT_EQ(dialog_->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(State().m_icon));
}

TEST_F(StartupTest, MinimisedWindowShowsTheIconCentred) {
    OpenWithTwoOutputs();
    struct Draw {
        int x;
        int y;
        HICON icon;
    };
    std::vector<Draw> draws;
    // Records each icon the dialog draws, with its position, so the test can check drawing without
    // reading pixels.
    SetDrawIconHookForTesting([&](CWnd&, int x, int y, HICON icon) { draws.push_back({x, y, icon}); });

    // This first paint is the counter-check: if it drew an icon too, the single draw expected
    // below would not prove that minimising caused it.
    dialog_->SendMessage(WM_PAINT);
    EXPECT_TRUE(draws.empty());  // not minimised: the dialog paints as usual

    dialog_->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dialog_->IsIconic());
    dialog_->SendMessage(WM_PAINT);
    // Must stop the test on failure, because the lines below read draws[0].
    ASSERT_EQ(draws.size(), 1u);
    CRect client;
    dialog_->GetClientRect(&client);
    // Centres an icon of 32 pixels; adding 1 before halving rounds an odd remainder up. A client
    // width of 100 gives 69 / 2 = 34, and 101 gives 70 / 2 = 35.
    EXPECT_EQ(draws[0].x, (client.Width() - 32 + 1) / 2);
    EXPECT_EQ(draws[0].y, (client.Height() - 32 + 1) / 2);
    EXPECT_EQ(draws[0].icon, State().m_icon);
}

}  // namespace
}  // namespace kestrum::testing
