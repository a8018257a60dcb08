// The keys a frame takes from the key presses that reach its windows, before any window sees
// them, as the classic window system has them. F10 opens the menu bar. An MDI frame with an
// active child then takes Ctrl+F4 (closes the child), Ctrl+F6 and Ctrl+Shift+F6 (the next and the
// previous child) and Alt+minus (the child's system menu). Last comes the accelerator table: the
// active child's when it has one, the frame's otherwise. An entry matches the key with exactly
// its Shift, Ctrl and Alt, and sends WM_COMMAND with 1 (from an accelerator) in wParam's high
// word, so a command whose update handler disables it does not run.
#pragma once

#include "platform/win32/types.h"

class CFrameWnd;

namespace pixmora {

// nVirtKey pressed with fModifiers (FSHIFT, FCONTROL and FALT of the modifiers held); TRUE when
// the frame took the key.
BOOL TranslateFrameKey(CFrameWnd* pFrame, UINT nVirtKey, BYTE fModifiers);

} // namespace pixmora
