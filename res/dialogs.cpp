// The dialog templates. Positions and sizes are in dialog units; the heights
// of the drop-down lists include their opened list.
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

// Common to both dialogs; WS_VISIBLE is added only for the main one. DS_SHELLFONT goes with the
// "MS Shell Dlg" face named in the templates.
constexpr DWORD kDialogStyle = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// This style allows no typed text, so a selection is either a list index or negative for none, the
// two cases PreparePlayout checks.
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Rows stay 7 units inside the 176 by 91 dialog: Stop ends at 96 + 73 = 169, and the status line
// at 76 + 8 = 84. Array order should follow the intended tab order.
constexpr DialogItemTemplate kMainItems[] = {
    // class                 id                 text            icon  x    y    cx   cy   style
    {ControlClass::ComboBox, IDC_OUTPUT,        nullptr,        0,    7,   7,   162, 37, kDropDownList},
    {ControlClass::Static,   IDC_STATIC,        u"Delay:",      0,    7,   26,  21,  8,  SS_LEFT},
    {ControlClass::ComboBox, IDC_DELAY,         nullptr,        0,    30,  25,  43,  44, kDropDownList},
    {ControlClass::Static,   IDC_DELAY_FRAMES,  u"(--- frames)", 0,   79,  27,  44,  8,  SS_LEFT},
    {ControlClass::Button,   IDC_START,         u"Start",       0,    7,   42,  73,  14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button,   IDC_STOP,          u"Stop",        0,    96,  42,  73,  14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button,   IDC_VIDEO_10BIT,   u"10 bits Video", 0,  7,   60,  57,  10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlClass::Button,   IDC_VBI_10BIT,     u"10 bits VBI", 0,    97,  60,  51,  10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlClass::Static,   IDC_STATUS,        u"---",         0,    7,   76,  162, 8,  SS_CENTER},
};

// The icon row has no text and names its image in the icon column, which is 0 elsewhere.
// SS_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
constexpr DialogItemTemplate kAboutItems[] = {
    // class                 id          text                               icon           x    y   cx   cy  style
    {ControlClass::Static,   IDC_STATIC, nullptr,                           IDR_MAINFRAME, 14,  14, 20,  20, SS_ICON},
    {ControlClass::Static,   IDC_STATIC, u"Kestrum, Version 1.0.0.2",       0,             42,  14, 114, 8,  SS_LEFT | SS_NOPREFIX},
    {ControlClass::Static,   IDC_STATIC, u"Broadcast test-signal source",   0,             42,  26, 114, 8,  SS_LEFT},
    {ControlClass::Button,   IDOK,       u"OK",                             0,             113, 41, 50,  14, BS_DEFPUSHBUTTON | WS_GROUP},
};

constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, kDialogStyle, 0, 170, 62, u"About Kestrum", 8, u"MS Shell Dlg", kAboutItems},
    {IDD_MAIN_DIALOG, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, 176, 91, u"Kestrum", 8, u"MS Shell Dlg",
     kMainItems},
};

}  // namespace

// The table has static storage, so the returned span stays valid after the call.
std::span<const DialogTemplate> KestrumDialogs() { return kDialogs; }
