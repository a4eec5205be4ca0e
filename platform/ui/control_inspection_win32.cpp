// Reads what the system's controls show and drives them with posted input,
// the way a user's keyboard and mouse would reach them.
#include <cmath>

#include "platform/ui/control_inspection.h"
#include "platform/ui/window_impl_win32.h"

namespace kestrum_ui {

namespace {

// The system's key codes.
unsigned VirtualKeyOf(Key key) {
    switch (key) {
        case Key::Return:
            return win32::kVkReturn;
        case Key::Escape:
            return win32::kVkEscape;
        case Key::Space:
            return win32::kVkSpace;
        case Key::Tab:
            return win32::kVkTab;
    }
    return win32::kVkReturn;
}

ControlKind KindOf(win32::Window window) {
    const std::u16string name = win32::ClassName(window);
    const DWORD style = win32::Style(window);
    if (name == u"#32770") return ControlKind::Dialog;
    if (name == u"ComboBox") return ControlKind::ComboBox;
    if (name == u"Button") {
        const DWORD type = style & BS_TYPEMASK;
        return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? ControlKind::CheckBox : ControlKind::PushButton;
    }
    if (name == u"Static") return (style & SS_TYPEMASK) == SS_ICON ? ControlKind::Icon : ControlKind::Label;
    return ControlKind::None;
}

// A label shows "&&" as "&" and drops the "&" that marks a mnemonic.
std::u16string WithoutMnemonics(const std::u16string& text) {
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i]);
    }
    return shown;
}

// The dialog this window's units belong to: itself, or its top-level window.
win32::Window DialogOf(win32::Window window) {
    return (win32::Style(window) & WS_CHILD) ? win32::RootOf(window) : window;
}

int ToUnits(int pixels, int unitsPerHundred, int hundredUnitsInPixels) {
    if (hundredUnitsInPixels == 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(pixels) * unitsPerHundred / hundredUnitsInPixels));
}

}  // namespace

ShownControl InspectControl(const CWnd& window) {
    ShownControl shown;
    const win32::Window native = WindowOf(window);
    if (!native || !win32::IsWindow(native)) return shown;
    const DWORD style = win32::Style(native);
    shown.kind = KindOf(native);
    shown.enabled = win32::IsEnabled(native);
    shown.focused = win32::FocusWindow() == native;
    shown.visible = (style & WS_VISIBLE) != 0;
    const bool child = (style & WS_CHILD) != 0;
    shown.tabStop = child && (style & WS_TABSTOP) != 0;

    const std::u16string text = win32::GetText(native);
    switch (shown.kind) {
        case ControlKind::Label:
            shown.text = (style & SS_NOPREFIX) ? text : WithoutMnemonics(text);
            shown.textCentred = (style & SS_TYPEMASK) == SS_CENTER;
            break;
        case ControlKind::CheckBox:
            shown.text = WithoutMnemonics(text);
            shown.checked = win32::ButtonChecked(native);
            break;
        case ControlKind::PushButton:
            shown.text = WithoutMnemonics(text);
            shown.defaultButton = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            break;
        case ControlKind::ComboBox: {
            shown.selection = win32::ComboSelection(native);
            const int count = win32::ComboCount(native);
            for (int i = 0; i < count; ++i) shown.items.push_back(win32::ComboText(native, i));
            if (shown.selection >= 0 && shown.selection < count) shown.text = shown.items[shown.selection];
            break;
        }
        case ControlKind::Dialog:
            shown.text = text;
            break;
        default:
            break;
    }

    if (child) {
        const win32::Rect screen = win32::WindowRect(native);
        int x = 0;
        int y = 0;
        win32::ClientOrigin(win32::RootOf(native), &x, &y);
        shown.clientPixels = CRect(screen.left - x, screen.top - y, screen.right - x, screen.bottom - y);
    } else {
        const win32::Rect client = win32::ClientRect(native);
        shown.clientPixels = CRect(0, 0, client.right - client.left, client.bottom - client.top);
    }
    // Back to dialog units through the dialog's own conversion.
    const win32::Rect hundred = win32::MapDialogUnits(DialogOf(native), win32::Rect{0, 0, 100, 100});
    const CRect& p = shown.clientPixels;
    shown.dialogUnits = CRect(ToUnits(p.left, 100, hundred.right), ToUnits(p.top, 100, hundred.bottom),
                              ToUnits(p.right, 100, hundred.right), ToUnits(p.bottom, 100, hundred.bottom));
    return shown;
}

void PressKey(CWnd& window, Key key, bool alt) {
    const win32::Window native = WindowOf(window);
    if (!native) return;
    // A disabled control cannot have the keyboard.
    if (!win32::IsEnabled(native)) return;
    // The keyboard sends keys to the window with the focus: a control gets
    // it first, as a user would give it by clicking or tabbing there; a
    // dialog keeps it on its own focused control.
    win32::Window target = native;
    if (win32::Style(native) & WS_CHILD) {
        if (win32::FocusWindow() != native) win32::SetFocus(native);
    } else {
        win32::Window focus = win32::FocusWindow();
        if (!focus || win32::RootOf(focus) != native) {
            win32::SetFocus(native);  // the dialog hands it on to its control
            focus = win32::FocusWindow();
        }
        if (focus && win32::RootOf(focus) == native) target = focus;
    }
    win32::PostKey(target, VirtualKeyOf(key), alt);
    win32::PumpWaitingMessages();
}

void Click(CWnd& window) {
    const win32::Window native = WindowOf(window);
    if (!native) return;
    // A disabled control takes no click, as with the mouse.
    if (!win32::IsEnabled(native)) return;
    if (win32::ClassName(native) == u"Button") {
        win32::ButtonClick(native);
    } else {
        win32::SetFocus(native);
    }
    win32::PumpWaitingMessages();
}

void ClickCloseBox(CWnd& window) {
    const win32::Window native = WindowOf(window);
    if (!native || (win32::Style(native) & WS_CHILD)) return;
    // The close box asks for the system menu's Close.
    win32::Send(native, WM_SYSCOMMAND, SC_CLOSE, 0);
    win32::PumpWaitingMessages();
}

Picture GrabClientArea(CWnd& window) {
    Picture picture;
    const win32::Window native = WindowOf(window);
    if (!native) return picture;
    picture.pixels = win32::PrintClientArea(native, &picture.width, &picture.height);
    return picture;
}

}  // namespace kestrum_ui
