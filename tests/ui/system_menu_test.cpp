// The system menu: the platform's entries and the program's additions.
#include <string>
#include <vector>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

struct Entry {
    UINT id;
    std::u16string text;
    bool separator;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> EntriesOf(const CMenu& menu) {
    std::vector<Entry> entries;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        entries.push_back({menu.GetMenuItemID(i), menu.GetMenuItemText(i), menu.IsSeparator(i)});
    }
    return entries;
}

const std::vector<Entry> kDefaultEntries = {
    {SC_MOVE, u"&Move", false},
    {0, u"", true},
    {SC_CLOSE, u"&Close\tAlt+F4", false},
};

class SystemMenuTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    TestDialog dialog_;
};

TEST_F(SystemMenuTest, DialogWithoutMinimiseOrMaximiseOffersMoveAndClose) {
    CMenu* menu = dialog_.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(EntriesOf(*menu), kDefaultEntries);
}

TEST_F(SystemMenuTest, WindowWithoutSystemMenuStyleHasNone) {
    TestDialog plain(kPlainDialogId);
    ASSERT_TRUE(plain.Create());
    EXPECT_EQ(plain.GetSystemMenu(FALSE), nullptr);
}

TEST_F(SystemMenuTest, AppendedEntriesFollowAndRevertRestoresTheDefaults) {
    CMenu* menu = dialog_.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 0x10, u"&About..."));
    EXPECT_FALSE(menu->AppendMenu(MF_STRING, 0x20, nullptr));
    std::vector<Entry> expected = kDefaultEntries;
    expected.push_back({0, u"", true});
    expected.push_back({0x10, u"&About...", false});
    EXPECT_EQ(EntriesOf(*menu), expected);

    EXPECT_EQ(dialog_.GetSystemMenu(TRUE), nullptr);
    EXPECT_EQ(EntriesOf(*dialog_.GetSystemMenu(FALSE)), kDefaultEntries);
}

}  // namespace
}  // namespace kestrum::testing
