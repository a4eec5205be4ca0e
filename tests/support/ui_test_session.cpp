// One UI session for the whole test program, drawn offscreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/ui_test_session.h"

namespace {

int g_argc = 1;
char g_program[] = "kestrum_ui_test";
char* g_argv[] = {g_program, nullptr};

class UiEnvironment;
UiEnvironment* g_ui = nullptr;

class UiEnvironment final : public ::testing::Environment {
public:
    UiEnvironment() { g_ui = this; }
    kestrum_ui::UiSession& Session() { return *session_; }

    void SetUp() override {
#ifndef _WIN32
        // Qt draws offscreen when run by hand; Windows windows need no setting.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
        session_ = std::make_unique<kestrum_ui::UiSession>(g_argc, g_argv);
    }
    void TearDown() override { session_.reset(); }

private:
    std::unique_ptr<kestrum_ui::UiSession> session_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

kestrum_ui::UiSession& kestrum::testing::TestUiSession() { return g_ui->Session(); }
