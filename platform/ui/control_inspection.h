// Reading back what a window shows, from the toolkit's own control rather
// than from the framework's bookkeeping, and driving it as a user would. The
// dialog suites use it so that one suite checks every backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace kestrum_ui {

enum class ControlKind { None, Dialog, ComboBox, PushButton, CheckBox, Label, Icon };

// What a window shows now. A CWnd without a window gives kind None and the
// defaults below.
struct ShownControl {
    ControlKind kind = ControlKind::None;
    // What is on screen: a dialog's caption, a label's or button's text with
    // its mnemonic marks taken out ("Na&me:" shows "Name:", "&&" shows "&";
    // a label with SS_NOPREFIX shows its ampersands as typed), a combo box's
    // selected entry.
    std::u16string text;
    bool checked = false;
    bool enabled = false;        // the control's own enabled flag
    bool visible = false;        // the control's own shown flag
    bool tabStop = false;        // Tab reaches it
    bool focused = false;        // the keyboard's keys go to it
    bool defaultButton = false;  // Enter presses it
    bool textCentred = false;    // labels: the text is centred horizontally
    int selection = -1;          // combo boxes: the selected position, or -1
    std::vector<std::u16string> items;  // combo boxes: the list, in order
    // Where the control sits in its dialog's client area, in pixels and in
    // the dialog's units (rounded to the nearest unit). A combo box gives its
    // closed box; the dialog itself gives its client area.
    CRect clientPixels;
    CRect dialogUnits;
};

ShownControl InspectControl(const CWnd& window);

enum class Key { Return, Escape, Space, Tab };

// Delivers the key to the window as the keyboard would while the window has
// the focus: pressed, then released, through the toolkit's own key handling
// (dialog navigation included), so a key a control does not take reaches its
// dialog. UI thread only.
void PressKey(CWnd& window, Key key, bool alt = false);

// Clicks the control as the mouse would: press and release at its centre.
// UI thread only.
void Click(CWnd& window);

// Closes a top-level window as the close box of its title bar does; a control
// is left alone. UI thread only.
void ClickCloseBox(CWnd& window);

// A picture of a window's client area, drawn through its paint handling.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row after row
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Picture GrabClientArea(CWnd& window);

}  // namespace kestrum_ui
