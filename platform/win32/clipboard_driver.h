// The seam between the clipboard and the system clipboard that other programs share. The window
// system installs one driver at start-up; without it (core tests) the clipboard lives in this
// process alone.
#pragma once

#include "platform/win32/clipboard.h"

#include <string>

namespace pixmora {

class ClipboardDriver {
public:
    virtual ~ClipboardDriver() = default;

    // The clipboard was closed holding this CF_DIB block of ours, or nothing (NULL) after being
    // emptied. The block stays readable (GlobalLock) until the next Publish or until the driver
    // reports ClipboardTakenElsewhere.
    virtual void Publish(HGLOBAL hDib) = 0;
    // Whether another program offers a bitmap; asked only while none of ours is on the clipboard,
    // and on every idle pass (for the Paste command), so the driver asks the other program once
    // per change of the system clipboard and answers from that until the next change.
    virtual bool ForeignDibAvailable() = 0;
    // Another program's bitmap as a new CF_DIB block that the bitmap model holds, checked; NULL when
    // there is none or it cannot be taken. The clipboard frees the block.
    virtual HGLOBAL ReadForeignDib() = 0;
    // Why the last ReadForeignDib gave NULL for a bitmap that was offered, as a text for the user;
    // empty when there is no reason to give.
    virtual std::string ForeignRefusal() const { return {}; }
};

// Not owned; NULL removes the driver.
void SetClipboardDriver(ClipboardDriver* pDriver);

// Called by the driver when another program took the system clipboard: our data is gone from it.
// Its block is freed now, or at CloseClipboard if the clipboard is open (a block handed out by
// GetClipboardData stays valid until then).
void ClipboardTakenElsewhere();

} // namespace pixmora
