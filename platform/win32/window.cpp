/*
 * Keeps every window in one process-wide table and runs the traffic between callers, window
 * procedures and an optional driver. Calls look a handle up, change the table, and then tell the
 * driver if one is set; without one the table alone carries the state. Sent messages call the
 * procedure at once, while posted ones wait in a queue until DispatchPostedMessages runs.
 * Procedures may create or destroy windows during any message, so handles are checked again
 * afterwards.
 */
#include "platform/win32/window.h"

#include "platform/win32/last_error.h"
#include "platform/win32/window_driver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Window {
    WNDPROC proc;
    HWND parent;
    std::vector<HWND> children; // in the order they were made
    DWORD style;
    UINT id;
    std::string text;
    // Set before WM_DESTROY goes out and never cleared. The window stays in the table, and
    // IsWindow stays true, until Retire.
    bool destroying = false;
};

struct PostedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Handles count up in multiples of 4 and are never reused, so a stale handle can never reach a
// newer window.
struct WindowTable {
    std::unordered_map<UINT_PTR, Window> windows;
    UINT_PTR next = 4; // multiples of 4: no other kind of handle takes these values
    std::deque<PostedMessage> posted;
    pixmora::WindowDriver* driver = nullptr;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

// The window behind a handle; NULL, with the last error set, for a handle that is not live.
// Pointers are invalidated by every call that makes or retires a window.
Window* Find(HWND hWnd) {
    WindowTable& table = Table();
    auto it = table.windows.find(reinterpret_cast<UINT_PTR>(hWnd));
    if (it == table.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Returns a copy, because destroying a child erases it from the parent's own list while the caller
// is still looping.
std::vector<HWND> ChildrenOf(HWND hWnd) {
    Window* window = Find(hWnd);
    return window != nullptr ? window->children : std::vector<HWND>{};
}

void Retire(HWND hWnd) {
    WindowTable& table = Table();
    auto it = table.windows.find(reinterpret_cast<UINT_PTR>(hWnd));
    if (it == table.windows.end()) {
        return;
    }
    // The parent can be gone already: a child's procedure may destroy the parent while the child
    // is itself being destroyed, and the parent then retires first.
    if (Window* parent = it->second.parent != nullptr ? Find(it->second.parent) : nullptr) {
        std::erase(parent->children, hWnd);
    }
    table.windows.erase(it);
    // The driver hears of it last, when the handle is no longer live.
    if (table.driver != nullptr) {
        table.driver->WindowDestroyed(hWnd);
    }
}

// WM_DESTROY reaches a window before its children, WM_NCDESTROY after them. A procedure may destroy
// any window meanwhile, so every step looks the handles up afresh.
void DestroyTree(HWND hWnd) {
    // For a parent P with one child C the order is WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY
    // to C, C retired, WM_NCDESTROY to P, P retired. A procedure that calls DestroyWindow on its
    // own window during this comes back here and returns at once, thanks to the flag.
    Window* window = Find(hWnd);
    if (window == nullptr || window->destroying) {
        return;
    }
    window->destroying = true;
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    // The list is taken after WM_DESTROY, so it includes children made, and omits those destroyed,
    // during that message.
    for (HWND child : ChildrenOf(hWnd)) {
        DestroyTree(child);
    }
    if (IsWindow(hWnd)) {
        SendMessage(hWnd, WM_NCDESTROY, 0, 0);
        Retire(hWnd);
    }
}

} // namespace

HWND CreateWindowEx(DWORD dwExStyle, WNDPROC lpfnWndProc, LPCTSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, UINT nID, LPVOID lpParam) {
    if (lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (hWndParent != nullptr && Find(hWndParent) == nullptr) {
        return nullptr;
    }
    if ((dwStyle & WS_CHILD) != 0 && hWndParent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    WindowTable& table = Table();
    HWND hWnd = reinterpret_cast<HWND>(table.next);
    // Stored without WS_VISIBLE, so the window counts as hidden throughout WM_CREATE; the
    // ShowWindow call at the end sets the bit.
    Window window{lpfnWndProc, hWndParent,
                  {},          dwStyle & ~static_cast<DWORD>(WS_VISIBLE),
                  nID,         lpWindowName != nullptr ? lpWindowName : ""};
    table.windows.emplace(table.next, std::move(window));
    table.next += 4;
    if (hWndParent != nullptr) {
        Find(hWndParent)->children.push_back(hWnd);
    }

    // Lives on this stack frame, so a procedure must not keep the pointer after WM_CREATE. Its
    // style still includes WS_VISIBLE if the caller asked for it.
    CREATESTRUCT cs{lpParam, hWndParent, nID, nHeight, nWidth, y, x, dwStyle, lpWindowName, dwExStyle};
    if (table.driver != nullptr) {
        table.driver->WindowCreated(hWnd, cs);
    }
    LRESULT created = 0;
    try {
        created = SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    } catch (...) {
        // The window is already in the table and in its parent's list, so it has to be taken down
        // before the exception goes on. If the procedure destroyed it first, this call does
        // nothing but set the last error.
        DestroyWindow(hWnd);
        throw;
    }
    if (created == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsWindow(hWnd)) {
        // WM_CREATE destroyed the window itself.
        return nullptr;
    }
    if ((dwStyle & WS_VISIBLE) != 0) {
        ShowWindow(hWnd, SW_SHOW);
    }
    return hWnd;
}

BOOL DestroyWindow(HWND hWnd) {
    if (Find(hWnd) == nullptr) {
        return FALSE;
    }
    // Also reports TRUE for a window whose destruction is already under way.
    DestroyTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    return Table().windows.contains(reinterpret_cast<UINT_PTR>(hWnd)) ? TRUE : FALSE;
}

HWND GetParent(HWND hWnd) {
    Window* window = Find(hWnd);
    return window != nullptr ? window->parent : nullptr;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    Window* window = Find(hWnd);
    if (window == nullptr) {
        return nullptr;
    }
    if (uCmd == GW_CHILD) {
        return window->children.empty() ? nullptr : window->children.front();
    }
    // Siblings follow the order of creation: with children A, B and C, the next after A is B, and
    // after C it is NULL. A window without a parent has no next one.
    if (uCmd == GW_HWNDNEXT) {
        Window* parent = window->parent != nullptr ? Find(window->parent) : nullptr;
        if (parent == nullptr) {
            return nullptr;
        }
        auto it = std::find(parent->children.begin(), parent->children.end(), hWnd);
        return it != parent->children.end() && ++it != parent->children.end() ? *it : nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    Window* window = Find(hWnd);
    return window != nullptr ? static_cast<int>(window->id) : 0;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    Window* window = Find(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    window->text = lpString != nullptr ? lpString : "";
    if (pixmora::WindowDriver* driver = Table().driver) {
        driver->WindowTextChanged(hWnd, window->text.c_str());
    }
    return TRUE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    Window* window = Find(hWnd);
    if (window == nullptr || lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // One byte is kept for the terminator: "Notes" with nMaxCount 4 gives "Not" and returns 3. The
    // check above keeps nMaxCount - 1 from going negative before the cast.
    const std::size_t count = std::min(window->text.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::memcpy(lpString, window->text.data(), count);
    lpString[count] = '\0';
    return static_cast<int>(count);
}

int GetWindowTextLength(HWND hWnd) {
    Window* window = Find(hWnd);
    return window != nullptr ? static_cast<int>(window->text.size()) : 0;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hWnd);
    if (window == nullptr) {
        return 0;
    }
    // Nothing of the window is used once the procedure runs, so it may destroy its own window.
    WNDPROC proc = window->proc;
    return proc(hWnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Find(hWnd) == nullptr) {
        return FALSE;
    }
    WindowTable& table = Table();
    table.posted.push_back({hWnd, message, wParam, lParam});
    if (table.driver != nullptr) {
        table.driver->MessagesPosted();
    }
    return TRUE;
}

int pixmora::DispatchPostedMessages() {
    WindowTable& table = Table();
    int delivered = 0;
    // Only the messages waiting at the start are counted, so a procedure that posts again each
    // time cannot hold the loop forever: with 3 queued and one more posted meanwhile, that one
    // waits for the next call. The second test covers a nested dispatch that emptied the queue.
    for (std::size_t waiting = table.posted.size(); waiting > 0 && !table.posted.empty(); --waiting) {
        // Copied and removed before delivery, because the procedure may post or dispatch and so
        // change the queue.
        PostedMessage msg = table.posted.front();
        table.posted.pop_front();
        // Messages to windows destroyed since posting are dropped and not counted.
        if (IsWindow(msg.hWnd)) {
            SendMessage(msg.hWnd, msg.message, msg.wParam, msg.lParam);
            ++delivered;
        }
    }
    return delivered;
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        DestroyWindow(hWnd);
    }
    return 0;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    Window* window = Find(hWnd);
    if (window == nullptr) {
        return FALSE;
    }
    // The result is the window's own earlier state, read before the bit changes; hidden ancestors
    // do not affect it.
    const BOOL wasVisible = (window->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    } else {
        window->style |= WS_VISIBLE;
    }
    if (pixmora::WindowDriver* driver = Table().driver) {
        driver->ShowWindow(hWnd, nCmdShow);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    // Every window up to the top must have the bit, so a shown child of a hidden parent gives
    // FALSE.
    for (Window* window = Find(hWnd); window != nullptr;
         window = window->parent != nullptr ? Find(window->parent) : nullptr) {
        if ((window->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
        if (window->parent == nullptr) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (Find(hWnd) == nullptr) {
        return FALSE;
    }
    if (pixmora::WindowDriver* driver = Table().driver) {
        driver->InvalidateRect(hWnd, lpRect, bErase != FALSE);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (Find(hWnd) == nullptr) {
        return FALSE;
    }
    if (pixmora::WindowDriver* driver = Table().driver) {
        driver->UpdateWindow(hWnd);
    }
    return TRUE;
}

void pixmora::SetWindowDriver(pixmora::WindowDriver* pDriver) {
    // The pointer is not owned, so the driver must outlive its use here or be replaced with NULL
    // first. Windows that already exist are not announced to a new driver.
    Table().driver = pDriver;
}

pixmora::WindowDriver* pixmora::GetWindowDriver() {
    return Table().driver;
}
