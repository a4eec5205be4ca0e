// Message maps: a static table per class that binds window messages, commands
// and control notifications to member handlers. Lookup runs from the
// most-derived class's table to its bases; a message with no entry gets the
// window's default handling.
//
//   class CMyDlg : public CDialog { ... DECLARE_MESSAGE_MAP() };
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_SYSCOMMAND()
//       ON_BN_CLICKED(IDC_START, &CMyDlg::OnStart)
//   END_MESSAGE_MAP()
#pragma once

#include "platform/ui/ui_types.h"

class CCmdTarget;

namespace kestrum_ui {

using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM w, LPARAM l);

// For WM_COMMAND entries `code` is the notification code and `id` the
// control or command id; other messages match on `message` alone.
struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT id;
    MessageHandler handler;  // null ends the table
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageMapEntry* entries;
};

// The first entry for the message in `map` or its bases, or null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

template <class>
struct MemberClass;
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...)> {
    using Type = C;
};

template <auto Handler>
LRESULT CommandThunk(CCmdTarget& target, WPARAM, LPARAM) {
    using Class = typename MemberClass<decltype(Handler)>::Type;
    (static_cast<Class&>(target).*Handler)();
    return 0;
}

template <auto Handler>
LRESULT SysCommandThunk(CCmdTarget& target, WPARAM w, LPARAM l) {
    using Class = typename MemberClass<decltype(Handler)>::Type;
    (static_cast<Class&>(target).*Handler)(static_cast<UINT>(w), l);
    return 0;
}

template <auto Handler>
LRESULT QueryDragIconThunk(CCmdTarget& target, WPARAM, LPARAM) {
    using Class = typename MemberClass<decltype(Handler)>::Type;
    return reinterpret_cast<LRESULT>((static_cast<Class&>(target).*Handler)());
}

}  // namespace kestrum_ui

// Every class with a message map derives from this.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // Runs the handler of this object's message maps for command `id` with
    // notification `code`; FALSE when no entry matches.
    virtual BOOL OnCmdMsg(UINT id, UINT code);

protected:
    // Runs the map entry for `message`; FALSE (and *result untouched) when
    // there is none.
    BOOL DispatchMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result);

    static const kestrum_ui::MessageMap* GetThisMessageMap();
    virtual const kestrum_ui::MessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                                           \
protected:                                                              \
    static const ::kestrum_ui::MessageMap* GetThisMessageMap();         \
    const ::kestrum_ui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    const ::kestrum_ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::kestrum_ui::MessageMap* theClass::GetThisMessageMap() {                             \
        using ThisClass [[maybe_unused]] = theClass;                                            \
        using TheBaseClass = baseClass;                                                         \
        static const ::kestrum_ui::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                            \
            {0, 0, 0, nullptr}};                                                     \
        static const ::kestrum_ui::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                                 \
    }

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), &::kestrum_ui::CommandThunk<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), &::kestrum_ui::CommandThunk<memberFxn>},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, &::kestrum_ui::SysCommandThunk<&ThisClass::OnSysCommand>},
#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, &::kestrum_ui::CommandThunk<&ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, &::kestrum_ui::QueryDragIconThunk<&ThisClass::OnQueryDragIcon>},
