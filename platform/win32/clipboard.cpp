#include "platform/win32/clipboard.h"

#include "platform/win32/clipboard_driver.h"

namespace {

struct Clipboard {
    bool open = false;
    HWND opener = NULL;
    bool emptied = false;     // EmptyClipboard ran since the clipboard was opened
    HGLOBAL data = NULL;      // our CF_DIB block, the system's since SetClipboardData
    HGLOBAL published = NULL; // the block the driver was given last
    HGLOBAL retired = NULL;   // the published block after EmptyClipboard, freed at the next Publish
    bool dataTaken = false;   // another program took the clipboard while it was open
    HGLOBAL foreign = NULL;   // another program's bitmap, read for this opening
    pixmora::ClipboardDriver* driver = nullptr;
    std::string refusal; // why the last GetClipboardData gave no foreign bitmap
};

Clipboard g_clipboard;

void FreeBlock(HGLOBAL& hMem) {
    if (hMem != NULL)
        GlobalFree(hMem);
    hMem = NULL;
}

} // namespace

void pixmora::SetClipboardDriver(pixmora::ClipboardDriver* pDriver) {
    g_clipboard.driver = pDriver;
}

void pixmora::ClipboardTakenElsewhere() {
    Clipboard& c = g_clipboard;
    // Once emptied, this opening's data goes to the system at CloseClipboard, over the other's.
    if (!c.open) {
        if (c.data == c.published)
            c.published = NULL;
        FreeBlock(c.data);
    } else if (!c.emptied) {
        c.dataTaken = true;
    }
}

BOOL OpenClipboard(HWND hWndNewOwner) {
    if (hWndNewOwner != NULL && !IsWindow(hWndNewOwner))
        return FALSE;
    // The same opener may open again, but openings are not counted: one CloseClipboard ends them
    // all.
    if (g_clipboard.open)
        return g_clipboard.opener == hWndNewOwner ? TRUE : FALSE;
    g_clipboard.open = true;
    g_clipboard.opener = hWndNewOwner;
    g_clipboard.emptied = false;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = g_clipboard;
    if (!c.open)
        return FALSE;
    c.open = false;
    c.opener = NULL;
    FreeBlock(c.foreign);
    if (c.dataTaken) {
        c.dataTaken = false;
        if (c.data == c.published)
            c.published = NULL;
        FreeBlock(c.data);
    }
    if (c.emptied && c.driver != nullptr) {
        c.driver->Publish(c.data);
        c.published = c.data;
    }
    FreeBlock(c.retired);
    c.emptied = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = g_clipboard;
    if (!c.open)
        return FALSE;
    // The driver may still be reading the block it was given (a picture being encoded for another
    // program): that block stays until the next Publish, as the driver was promised.
    if (c.data != NULL && c.data == c.published && !c.dataTaken) {
        FreeBlock(c.retired);
        c.retired = c.data;
        c.published = NULL;
        c.data = NULL;
    } else {
        if (c.data == c.published)
            c.published = NULL;
        FreeBlock(c.data);
    }
    FreeBlock(c.foreign);
    c.dataTaken = false;
    c.emptied = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    Clipboard& c = g_clipboard;
    auto hBlock = static_cast<HGLOBAL>(hMem);
    if (!c.open || !c.emptied || uFormat != CF_DIB || GlobalSize(hBlock) == 0)
        return NULL;
    if (c.data != hBlock)
        FreeBlock(c.data);
    if (c.retired == hBlock)
        c.retired = NULL;
    c.data = hBlock;
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
    Clipboard& c = g_clipboard;
    c.refusal.clear();
    if (!c.open || uFormat != CF_DIB)
        return NULL;
    if (c.data != NULL && !c.dataTaken)
        return c.data;
    if (c.emptied || c.driver == nullptr)
        return NULL;
    // Read once per opening, so repeated calls return the same block until it is closed or
    // emptied.
    if (c.foreign == NULL)
        c.foreign = c.driver->ReadForeignDib();
    if (c.foreign == NULL)
        c.refusal = c.driver->ForeignRefusal();
    return c.foreign;
}

LPCTSTR pixmora::GetClipboardRefusal() {
    return g_clipboard.refusal.c_str();
}

BOOL IsClipboardFormatAvailable(UINT format) {
    const Clipboard& c = g_clipboard;
    if (format != CF_DIB)
        return FALSE;
    if (c.data != NULL && !c.dataTaken)
        return TRUE;
    if (c.open && c.emptied)
        return FALSE;
    return c.driver != nullptr && c.driver->ForeignDibAvailable() ? TRUE : FALSE;
}
