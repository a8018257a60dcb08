// The root of everything that receives commands. A command target runs the commands of its message
// map; classes that pass commands on to other targets (frames to their views, views to their
// documents) override OnCmdMsg, try those targets in their order and then their own map.
#pragma once

#include "platform/afx/message_map.h"
#include "platform/afx/object.h"

// Filled by OnCmdMsg when it is asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes command nID. With CN_COMMAND runs the handler, with CN_UPDATE_COMMAND_UI runs the update
    // handler with pExtra, the CCmdUI; with pHandlerInfo set it runs nothing and only says which
    // target has a handler. TRUE when a handler was found.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The entry of this object's map chain for the message, code and id; NULL when there is none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, int nCode, UINT nID) const;
};
