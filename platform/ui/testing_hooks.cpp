/*
 * Keeps one replaceable hook per kind, each a function-local static built on first use, so a set
 * or a read works even during another file's static initialisation. The getters return references
 * to those same objects, so a later set shows through them.
 */
#include "platform/ui/testing_hooks.h"

#include <utility>

namespace {

MessageBoxHook& MessageBoxHookSlot() {
    static MessageBoxHook hook;
    return hook;
}

DrawIconHook& DrawIconHookSlot() {
    static DrawIconHook hook;
    return hook;
}

ModalHook& ModalHookSlot() {
    static ModalHook hook;
    return hook;
}

}  // namespace

namespace kestrum_ui {

const MessageBoxHook& TheMessageBoxHook() { return MessageBoxHookSlot(); }

const DrawIconHook& TheDrawIconHook() { return DrawIconHookSlot(); }

const ModalHook& TheModalHook() { return ModalHookSlot(); }

}  // namespace kestrum_ui

void SetMessageBoxHookForTesting(MessageBoxHook hook) { MessageBoxHookSlot() = std::move(hook); }

void SetDrawIconHookForTesting(DrawIconHook hook) { DrawIconHookSlot() = std::move(hook); }

void SetModalHookForTesting(ModalHook hook) { ModalHookSlot() = std::move(hook); }
