// Painting through the message map with a paint context.
#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

// Follows painting from the toolkit to the pixels: GrabClientArea has the dialog paint itself, the
// message map leads to OnPaint, and that opens a paint context, sends the erase message and draws
// the icon at (3, 4). The dialog counts its paints and keeps the erase result, while a hook
// reports the icon draws. The other tests send the paint message directly, minimise a window, and
// replace its big and small icons.
class IconDialog : public CDialog {
public:
    IconDialog() : CDialog(kTestDialogId) {}
    int paints = 0;
    // Loaded while the dialog is being constructed, so the icon resource must be available by
    // then.
    HICON icon = LoadIconResource(kTestIconId);
    LRESULT eraseResult = 0;

    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        // Sent while dc is open, since the message carries its handle, and before DrawIcon, so
        // that erasing cannot cover the icon.
        eraseResult = SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        dc.DrawIcon(3, 4, icon);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(IconDialog, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

using PaintTest = UiTest;

TEST_F(PaintTest, PaintHandlerDrawsTheIconAtItsSystemSize) {
    IconDialog dialog;
    ASSERT_TRUE(dialog.Create());
    struct Draw {
        int x;
        int y;
        HICON icon;
    };
    std::vector<Draw> draws;
    // The hook observes the draw and does not replace it: the icon's pixels are still found in the
    // picture below.
    SetDrawIconHookForTesting([&](CWnd& window, int x, int y, HICON icon) {
        EXPECT_EQ(&window, &dialog);
        draws.push_back({x, y, icon});
    });

    const kestrum_ui::Picture picture = GrabClientArea(dialog);
    // How often the toolkit paints is left open, so the count is a lower bound and the last draw
    // is the one examined.
    EXPECT_GE(dialog.paints, 1);
    EXPECT_EQ(dialog.eraseResult, 1);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().x, 3);
    EXPECT_EQ(draws.back().y, 4);
    EXPECT_EQ(draws.back().icon, dialog.icon);
    // The 32-pixel image (blue) is drawn, not the 16-pixel one (red).
    CRect client;
    dialog.GetClientRect(&client);
    ASSERT_EQ(picture.width, client.Width());
    ASSERT_EQ(picture.height, client.Height());
    // Pixels are alpha, red, green, blue, so this is opaque blue. The icon covers 3 to 34 across
    // and 4 to 35 down: (34, 35) is its last pixel and (35, 36) lies just outside.
    EXPECT_EQ(picture.At(3, 4), 0xFF0000FFu);
    EXPECT_EQ(picture.At(3 + 31, 4 + 31), 0xFF0000FFu);
    EXPECT_NE(picture.At(3 + 32, 4 + 32), 0xFF0000FFu);
}

// A paint message sent outside the toolkit's paint event still runs and
// draws harmlessly.
TEST_F(PaintTest, PaintMessageOutsideAPaintEventIsHarmless) {
    IconDialog dialog;
    ASSERT_TRUE(dialog.Create());
    int draws = 0;
    SetDrawIconHookForTesting([&](CWnd&, int, int, HICON) { ++draws; });
    dialog.SendMessage(WM_PAINT);
    // Exactly one, as the dialog has not been shown and the message runs the handler directly.
    EXPECT_EQ(dialog.paints, 1);
    EXPECT_EQ(draws, 1);
}

TEST_F(PaintTest, MinimisingMakesTheWindowIconic) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_FALSE(dialog.IsIconic());
    dialog.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(dialog.IsIconic());
    dialog.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(dialog.IsIconic());
}

TEST_F(PaintTest, SetIconReturnsThePreviousIconOfThatKind) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const HICON icon = LoadIconResource(kTestIconId);
    EXPECT_EQ(dialog.SetIcon(icon, TRUE), nullptr);
    // Null although the same icon was just set as the big one: the two kinds are stored apart.
    // Clearing the big icon then returns it and leaves the small one in place.
    EXPECT_EQ(dialog.SetIcon(icon, FALSE), nullptr);
    EXPECT_EQ(dialog.SetIcon(nullptr, TRUE), icon);
    EXPECT_EQ(dialog.GetIcon(FALSE), icon);
}

}  // namespace
}  // namespace kestrum::testing
