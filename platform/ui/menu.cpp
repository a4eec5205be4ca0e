/*
 * Keeps a menu's entries in a vector in the order they were appended, so a position is simply an
 * index into it.
 */
#include "platform/ui/menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char16_t* text) {
    // The separator bit is tested first: an id or text passed with it is dropped, and no text is
    // required.
    if (flags & MF_SEPARATOR) {
        items_.push_back({0, {}, true});
        return TRUE;
    }
    if (text == nullptr) return FALSE;
    items_.push_back({static_cast<UINT>(id), text, false});
    return TRUE;
}

void CMenu::RemoveAll() { items_.clear(); }

int CMenu::GetMenuItemCount() const { return static_cast<int>(items_.size()); }

UINT CMenu::GetMenuItemID(int position) const {
    // The range check comes before the cast, which would turn -1 into a huge index.
    if (position < 0 || position >= GetMenuItemCount()) return 0;
    return items_[static_cast<std::size_t>(position)].id;
}

std::u16string CMenu::GetMenuItemText(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return {};
    return items_[static_cast<std::size_t>(position)].text;
}

bool CMenu::IsSeparator(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return false;
    return items_[static_cast<std::size_t>(position)].separator;
}
