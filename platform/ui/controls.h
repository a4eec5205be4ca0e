// The controls a dialog template holds. Each is bound to its control with
// DDX_Control (dialog.h); until then it has no window.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

// A drop-down list.
class CComboBox : public CWnd {
public:
    // Appends the text (the list keeps the order of the calls) and returns
    // its position, or CB_ERR.
    int AddString(const char16_t* text);
    int GetCount() const;
    // The selected position; CB_ERR (-1) when nothing is selected.
    int GetCurSel() const;
    // Selects `index` and returns it; -1 or a position out of range clears
    // the selection and gives CB_ERR.
    int SetCurSel(int index);
    // Empty for a position out of range.
    std::u16string GetLBText(int index) const;
    // The rectangle of the opened list and the box, in screen pixels.
    void GetDroppedControlRect(CRect* rect) const;
};

// A push button or a check box. A check box with the "toggles itself" style
// (BS_AUTOCHECKBOX) changes its check before it reports the click.
class CButton : public CWnd {
public:
    int GetCheck() const;  // BST_CHECKED or BST_UNCHECKED
    void SetCheck(int state);
};

// A text or icon label.
class CStatic : public CWnd {};
