// The one UI session of a test program, for tests of what the session itself
// does (termination signals).
#pragma once

#include "platform/ui/ui_session.h"

namespace kestrum::testing {

kestrum_ui::UiSession& TestUiSession();

}  // namespace kestrum::testing
