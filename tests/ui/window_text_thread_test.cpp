// Text set from a worker thread: never waits for the UI thread, the last
// text wins, and a window that is gone drops the update.
#include <string>
#include <thread>

#include "ui_test_fixture.h"

namespace kestrum::testing {
namespace {

class WindowTextThreadTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.Create()); }
    std::u16string Shown() const { return InspectControl(dialog_.m_label).text; }
    TestDialog dialog_;
};

// The UI thread waits in join, as the dialog does when it stops the worker;
// an update that waited for the UI thread would never finish.
TEST_F(WindowTextThreadTest, WorkerUpdateCompletesWhileTheUiThreadJoinsIt) {
    std::thread worker([this] {
        for (int i = 0; i < 1000; ++i) dialog_.m_label.SetWindowText(std::u16string(u"frame ").append(1, u'0' + i % 10).c_str());
        dialog_.m_label.SetWindowText(u"last");
    });
    worker.join();
    EXPECT_EQ(dialog_.m_label.GetWindowText(), u"last");  // at once, before the window shows it

    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(Shown(), u"last");
}

TEST_F(WindowTextThreadTest, UiThreadUpdateShowsAtOnce) {
    dialog_.m_label.SetWindowText(u"now");
    EXPECT_EQ(Shown(), u"now");
}

TEST_F(WindowTextThreadTest, PendingUpdateIsDroppedWhenTheWindowGoesFirst) {
    std::thread worker([this] { dialog_.m_label.SetWindowText(u"pending"); });
    worker.join();
    dialog_.DestroyWindow();
    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(dialog_.m_label.GetWindowText(), u"pending");
}

TEST_F(WindowTextThreadTest, UpdateAfterTheWindowIsGoneIsKeptButNotShown) {
    dialog_.DestroyWindow();
    std::thread worker([this] { dialog_.m_label.SetWindowText(u"late"); });
    worker.join();
    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(dialog_.m_label.GetWindowText(), u"late");
    EXPECT_FALSE(dialog_.m_label.HasWindow());
}

}  // namespace
}  // namespace kestrum::testing
