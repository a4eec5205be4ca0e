/*
 * Finds the handler for a message by walking the chain of per-class tables and calls it on the
 * object. Commands and other messages share this search and differ only in the key they look up.
 */
#include "platform/ui/message_map.h"

namespace kestrum_ui {

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    // The nearest table with a match wins, so a derived class's entry hides its base's entry for
    // the same key. The root's null `base` ends the walk.
    for (; map != nullptr; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler != nullptr; ++entry) {
            if (entry->message == message && entry->code == code && entry->id == id) return entry;
        }
    }
    return nullptr;
}

}  // namespace kestrum_ui

namespace {
// The root has no handlers but still needs the end marker, because the search reads the first
// entry without checking for an empty table.
const kestrum_ui::MessageMapEntry kNoEntries[] = {{0, 0, 0, nullptr}};
}

CCmdTarget::~CCmdTarget() = default;

const kestrum_ui::MessageMap* CCmdTarget::GetThisMessageMap() {
    static const kestrum_ui::MessageMap map = {nullptr, kNoEntries};
    return &map;
}

const kestrum_ui::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const kestrum_ui::MessageMapEntry* entry = kestrum_ui::FindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
    if (!entry) return FALSE;
    // The handler's result is dropped: TRUE means that an entry was found, not that the command
    // succeeded.
    entry->handler(*this, MAKEWPARAM(id, code), 0);
    return TRUE;
}

BOOL CCmdTarget::DispatchMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result) {
    const kestrum_ui::MessageMapEntry* entry = kestrum_ui::FindMessageEntry(GetMessageMap(), message, 0, 0);
    if (!entry) return FALSE;
    *result = entry->handler(*this, w, l);
    return TRUE;
}
