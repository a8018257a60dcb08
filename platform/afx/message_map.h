// Message maps: each command target class keeps a table of the messages and commands it handles,
// chained to its base class's table, so that a class handles what it lists and inherits the rest.
// A class declares its table with DECLARE_MESSAGE_MAP() and defines it in its source between
// BEGIN_MESSAGE_MAP(theClass, baseClass) and END_MESSAGE_MAP(). Each entry calls its handler
// through a small function made for that handler, so a handler of the wrong kind does not compile.
#pragma once

#include "platform/win32/window.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;

// Marks message and command handlers in class declarations.
#define afx_msg

// How a command is routed: to be run, or to have its user interface updated.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Calls one handler on the target: for commands with nothing, for update handlers with the CCmdUI
// in lParam, for messages with the message's parameters.
using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND for commands and their update handlers
    int nCode;     // CN_COMMAND, CN_UPDATE_COMMAND_UI or a control notification; 0 for messages
    UINT nID;      // the command id; 0 for messages
    AFX_PMSG pfn;  // NULL ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // NULL for the root of the chain
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx_map {

template <typename>
struct MemberOf;
template <typename C, typename R, typename... Args>
struct MemberOf<R (C::*)(Args...)> {
    using Class = C;
};
template <auto pfn>
using ClassOf = typename MemberOf<decltype(pfn)>::Class;

template <auto pfn>
LRESULT Command(CCmdTarget* pTarget, WPARAM, LPARAM) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), void (C::*)()>, "a command handler is void OnXxx()");
    (static_cast<C*>(pTarget)->*pfn)();
    return 0;
}

template <auto pfn>
LRESULT UpdateCommandUI(CCmdTarget* pTarget, WPARAM, LPARAM lParam) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), void (C::*)(CCmdUI*)>,
                  "an update handler is void OnUpdateXxx(CCmdUI*)");
    (static_cast<C*>(pTarget)->*pfn)(reinterpret_cast<CCmdUI*>(lParam));
    return 0;
}

template <auto pfn>
LRESULT Message(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), LRESULT (C::*)(WPARAM, LPARAM)>,
                  "a message handler is LRESULT OnXxx(WPARAM, LPARAM)");
    return (static_cast<C*>(pTarget)->*pfn)(wParam, lParam);
}

} // namespace afx_map

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static_assert(std::is_base_of_v<TheBaseClass, ThisClass>, "a message map chains to a base class");   \
        static constexpr AFX_MSGMAP_ENTRY messageEntries[] = {

// clang-format off
#define END_MESSAGE_MAP()                                                                                    \
            {0, 0, 0, nullptr}};                                                                             \
        static constexpr AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries};         \
        return &messageMap;                                                                                  \
    }
// clang-format on

#define ON_COMMAND(id, memberFxn) {WM_COMMAND, CN_COMMAND, (id), &::afx_map::Command<&ThisClass::memberFxn>},

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), &::afx_map::UpdateCommandUI<&ThisClass::memberFxn>},

#define ON_MESSAGE(message, memberFxn) {(message), 0, 0, &::afx_map::Message<&ThisClass::memberFxn>},
