#include "platform/afx/wnd.h"

#include "platform/afx/cmd_ui.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/frame_wnd.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The framework objects of the windows they own.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// The object whose window is being made: its window's first message attaches the two, so that
// m_hWnd is set before WM_CREATE arrives. Creations nest (frames make their bars in OnCreate).
CWnd* g_pWndInit = nullptr;

class CreatingWindow {
public:
    explicit CreatingWindow(CWnd* pWnd) : m_pPrevious(g_pWndInit) { g_pWndInit = pWnd; }
    ~CreatingWindow() { g_pWndInit = m_pPrevious; }
    CreatingWindow(const CreatingWindow&) = delete;
    CreatingWindow& operator=(const CreatingWindow&) = delete;

private:
    CWnd* m_pPrevious;
};

void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    // A handler may make or destroy windows, so the children are taken first and checked as they come.
    std::vector<HWND> children;
    for (HWND child = GetWindow(hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    for (HWND child : children) {
        if (!IsWindow(child)) {
            continue;
        }
        if (!bOnlyPerm || CWnd::FromHandlePermanent(child) != nullptr) {
            SendMessage(child, message, wParam, lParam);
        }
        if (bDeep) {
            SendToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto it = PermanentMap().find(hWnd);
    return it != PermanentMap().end() ? it->second : nullptr;
}

void CWnd::Attach(HWND hWnd) {
    m_hWnd = hWnd;
    PermanentMap()[hWnd] = this;
}

void CWnd::Detach() {
    PermanentMap().erase(m_hWnd);
    m_hWnd = nullptr;
}

LRESULT CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd == nullptr && g_pWndInit != nullptr) {
        pWnd = g_pWndInit;
        g_pWndInit = nullptr;
        pWnd->Attach(hWnd);
    }
    if (pWnd == nullptr) {
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    }
    // An exception that leaves a handler (a failed allocation in a command, say) is reported here
    // and the program goes on; a window whose creation raised one is not made.
    try {
        return pWnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        AfxHandleCurrentException();
        return message == WM_CREATE ? -1 : 0;
    }
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                    int nHeight, HWND hWndParent, UINT nID, LPVOID lpParam) {
    if (m_hWnd != nullptr) {
        return FALSE;
    }
    CREATESTRUCT cs{lpParam, hWndParent, nID, nHeight, nWidth, y, x, dwStyle, lpszWindowName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    HWND hWnd = nullptr;
    bool attached = false;
    {
        CreatingWindow creating(this);
        hWnd = ::CreateWindowEx(cs.dwExStyle, &CWnd::AfxWndProc, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                                cs.cy, cs.hwndParent, cs.nID, cs.lpCreateParams);
        attached = g_pWndInit != this;
    }
    // A window that got as far as its first message has told the object of its end already.
    if (!attached) {
        PostNcDestroy();
    }
    return hWnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowText(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const {
    std::string text(static_cast<std::size_t>(::GetWindowTextLength(m_hWnd)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(::GetWindowText(m_hWnd, text.data(), static_cast<int>(text.size()))));
    rString = CString(text);
}

CWnd* CWnd::GetParent() const {
    return FromHandlePermanent(::GetParent(m_hWnd));
}

CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr; h != nullptr; h = ::GetParent(h)) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h))) {
            return pFrame;
        }
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) {
        lResult = DefWindowProc(message, wParam, lParam);
    }
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) {
            return FALSE;
        }
        *pResult = 0;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (lParam == 0) {
        // A menu item, an accelerator or a toolbar button: run only what the update handler allows.
        if (nID == 0) {
            return FALSE;
        }
        // Whether it may run: what its update handler says, enabled when it has none.
        CProbeCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) {
            return TRUE;
        }
        nCode = CN_COMMAND;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {
}

int CWnd::OnCreate(LPCREATESTRUCT) {
    return 0;
}

void CWnd::OnPaletteChanged(CWnd*) {
}

BOOL CWnd::OnQueryNewPalette() {
    return FALSE;
}

void CWnd::OnNcDestroy() {
    Detach();
    PostNcDestroy();
}
