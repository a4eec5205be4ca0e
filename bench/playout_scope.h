// What a playout run sets up and takes down again, whatever happens in
// between: the component runtime, the virtual output's settings, the answer
// to message boxes and the dialog itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialog/kestrum_dlg.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::bench {

// The component runtime on the UI thread, as the application sets it up.
class ComRuntime {
public:
    ComRuntime();
    ~ComRuntime();
    ComRuntime(const ComRuntime&) = delete;
    ComRuntime& operator=(const ComRuntime&) = delete;
};

// The virtual output on its real clock, quiet, without capture, listing only
// `entry`; back to its defaults afterwards.
class VirtualOutputSetup {
public:
    explicit VirtualOutputSetup(virtual_output::OutputEntry entry);
    ~VirtualOutputSetup();
    VirtualOutputSetup(const VirtualOutputSetup&) = delete;
    VirtualOutputSetup& operator=(const VirtualOutputSetup&) = delete;
};

// Message boxes are answered OK and remembered instead of being shown.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    bool Any() const { return !m_texts.empty(); }

private:
    std::vector<std::u16string> m_texts;
};

// The dialog, stopped and destroyed the way the application closes it.
class DialogHolder {
public:
    DialogHolder();
    ~DialogHolder();
    DialogHolder(const DialogHolder&) = delete;
    DialogHolder& operator=(const DialogHolder&) = delete;

    CKestrumDlg& operator*() const { return *m_dialog; }
    CKestrumDlg* operator->() const { return m_dialog.get(); }

private:
    std::unique_ptr<CKestrumDlg> m_dialog;
};

}  // namespace kestrum::bench
