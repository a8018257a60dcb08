// The program's palette message. wParam is the window of the view that realizes its document's
// palette in the foreground; every other view that receives it realizes in the background.
// lParam is 0; the result is 0.
#pragma once

#include "platform/win32/window.h"

constexpr UINT WM_PALETTE_REALIZE = WM_USER + 1;
