/*
 * Answers resource lookups from one installed table by searching its lists from the front, so the
 * first entry with an id wins. Templates are returned as pointers into the table and strings as
 * copies, while icons get handles that are created on first use and then reused.
 */
#include "platform/ui/resources.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/ui/icon_object.h"

namespace {

const ResourceTable* g_table = nullptr;

}  // namespace

void SetResourceTable(const ResourceTable* table) { g_table = table; }

const ResourceTable* GetResourceTable() { return g_table; }

const DialogTemplate* FindDialogTemplate(UINT id) {
    if (!g_table) return nullptr;
    for (const DialogTemplate& dialog : g_table->dialogs) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

bool LoadStringResource(UINT id, std::u16string* text) {
    // Cleared first so that every failing path leaves the text empty.
    text->clear();
    if (!g_table) return false;
    for (const StringResource& entry : g_table->strings) {
        // An entry with a null text counts as absent, and the search goes on past it.
        if (entry.id == id && entry.text) {
            *text = entry.text;
            return true;
        }
    }
    return false;
}

HICON LoadIconResource(UINT id) {
    if (!g_table) return nullptr;
    // One handle per table and id, kept for the life of the process as the
    // platform does with shared icons.
    static std::map<std::pair<const ResourceTable*, UINT>, std::unique_ptr<kestrum_ui::IconObject>> icons;
    // The table is part of the key, so the same id in another table gets its own handle, and
    // reinstalling an earlier table brings back its old ones.
    const auto key = std::make_pair(g_table, id);
    if (auto found = icons.find(key); found != icons.end()) return found->second.get();
    for (const IconResource& icon : g_table->icons) {
        if (icon.id == id) {
            auto object = std::make_unique<kestrum_ui::IconObject>(kestrum_ui::IconObject{id, icon.images});
            // Taken before the move, which leaves `object` null. The map holds pointers, so later
            // insertions do not move the icon.
            HICON handle = object.get();
            icons.emplace(key, std::move(object));
            return handle;
        }
    }
    return nullptr;
}
