#include "platform/ui/controls.h"
#include "platform/ui/window_impl_win32.h"

namespace win32 = kestrum_ui::win32;

int CComboBox::AddString(const char16_t* text) {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    if (!combo || !text) return CB_ERR;
    const int position = win32::ComboAppend(combo, text);
    return position < 0 ? CB_ERR : position;
}

int CComboBox::GetCount() const {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    return combo ? win32::ComboCount(combo) : CB_ERR;
}

int CComboBox::GetCurSel() const {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    return combo ? win32::ComboSelection(combo) : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    if (!combo) return CB_ERR;
    if (index < 0 || index >= win32::ComboCount(combo)) {
        win32::ComboSelect(combo, -1);
        return CB_ERR;
    }
    return win32::ComboSelect(combo, index) == index ? index : CB_ERR;
}

std::u16string CComboBox::GetLBText(int index) const {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    if (!combo || index < 0 || index >= win32::ComboCount(combo)) return {};
    return win32::ComboText(combo, index);
}

void CComboBox::GetDroppedControlRect(CRect* rect) const {
    win32::Window combo = kestrum_ui::WindowOf(*this);
    if (!combo) {
        *rect = CRect();
        return;
    }
    // Kept in the dialog's client pixels, as the template gives it: the
    // system's answer depends on how many entries the list holds.
    const kestrum_ui::WindowState& state = *kestrum_ui::ImplOf(*this).state;
    int x = 0;
    int y = 0;
    win32::ClientOrigin(win32::RootOf(combo), &x, &y);
    const CRect& dropped = state.droppedRect;
    *rect = CRect(dropped.left + x, dropped.top + y, dropped.right + x, dropped.bottom + y);
}

namespace {

bool IsCheckBox(win32::Window button) {
    const DWORD type = win32::Style(button) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

}  // namespace

int CButton::GetCheck() const {
    win32::Window button = kestrum_ui::WindowOf(*this);
    return button && IsCheckBox(button) && win32::ButtonChecked(button) ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    win32::Window button = kestrum_ui::WindowOf(*this);
    if (button && IsCheckBox(button)) win32::ButtonSetChecked(button, state == BST_CHECKED);
}
