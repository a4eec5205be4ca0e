/*
 * Pairs the changes a playout run makes to process-wide state with their undoing, in constructors
 * and destructors.
 */
#include "bench/playout_scope.h"

#include <utility>

#include "platform/com/com.h"

namespace kestrum::bench {

namespace vo = kestrum::virtual_output;

ComRuntime::ComRuntime() {
    CoInitialize(nullptr);
}

ComRuntime::~ComRuntime() {
    CoUninitialize();
}

VirtualOutputSetup::VirtualOutputSetup(vo::OutputEntry entry) {
    // Resetting first means the settings read next start from the defaults and not from an earlier
    // run.
    vo::Reset();
    vo::Settings settings = vo::CurrentSettings();
    settings.clock = vo::ClockKind::kReal;
    settings.quiet = true;
    settings.captureDirectory.clear();
    vo::SetSettings(settings);
    vo::SetEntries({std::move(entry)});
}

VirtualOutputSetup::~VirtualOutputSetup() {
    vo::Reset();
}

MessageBoxCatcher::MessageBoxCatcher() {
    // The hook captures `this`, so it must be removed before the object goes away.
    SetMessageBoxHookForTesting([this](const char16_t* text, const char16_t*, UINT) {
        m_texts.emplace_back(text != nullptr ? text : u"");
        return IDOK;
    });
}

MessageBoxCatcher::~MessageBoxCatcher() {
    SetMessageBoxHookForTesting(nullptr);
}

DialogHolder::DialogHolder() : m_dialog(std::make_unique<CKestrumDlg>()) {}

DialogHolder::~DialogHolder() {
    // Also runs for a dialog already stopped or never started.
    m_dialog->StopPlayout();
    m_dialog->DestroyWindow();
}

}  // namespace kestrum::bench
