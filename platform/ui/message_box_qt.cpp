/*
 * Shows a modal question or notice through the toolkit and translates both ways: the flag word
 * into an icon and buttons, the pressed button into an ID value. An installed hook answers in
 * place of the box, so nothing appears on screen then.
 */
#include <QMessageBox>
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_qt.h"
#include "platform/ui/wnd.h"

namespace {

QMessageBox::Icon IconOf(UINT type) {
    // The icon is a number in bits 4 to 7, not a set of flags, so the whole field is compared:
    // 0x34 (yes/no with a warning) gives 0x30, MB_ICONWARNING.
    switch (type & 0xF0u) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int CWnd::MessageBox(const char16_t* text, const char16_t* caption, UINT type) {
    const std::u16string body = text ? text : u"";
    // Only a null caption falls back to the window's own text; an empty one stays empty.
    const std::u16string title = caption ? std::u16string(caption) : GetWindowText();
    if (const MessageBoxHook hook = kestrum_ui::TheMessageBoxHook()) return hook(body.c_str(), title.c_str(), type);

    QWidget* owner = kestrum_ui::WidgetOf(*this);
    QMessageBox box(IconOf(type), QString::fromStdU16String(title), QString::fromStdU16String(body),
                    QMessageBox::NoButton, owner ? owner->window() : nullptr);
    // Without this the toolkit guesses the format, and a text that looks like markup would be
    // rendered instead of shown as typed.
    box.setTextFormat(Qt::PlainText);
    switch (type & 0xFu) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDOK;
    }
}
