// A menu as a list of entries; the framework shows a window's system menu
// from it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

class CMenu {
public:
    // MF_STRING with an id and a text, or MF_SEPARATOR. FALSE for a text
    // entry without text.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char16_t* text = nullptr);
    void RemoveAll();

    int GetMenuItemCount() const;
    // The command id of the entry at `position`; 0 for a separator or a
    // position out of range.
    UINT GetMenuItemID(int position) const;
    std::u16string GetMenuItemText(int position) const;
    bool IsSeparator(int position) const;

private:
    struct Item {
        UINT id;
        std::u16string text;
        bool separator;
    };
    std::vector<Item> items_;
};
