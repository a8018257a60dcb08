// The keyboard's lock keys. GetKeyState reports in its low bit whether Caps Lock (VK_CAPITAL), Num
// Lock (VK_NUMLOCK) or Scroll Lock (VK_SCROLL) is on; other keys read as 0. The window system
// installs the source that reads the keyboard; without one every lock reads as off.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/virtual_keys.h"

#include <functional>

SHORT GetKeyState(int nVirtKey);

namespace pixmora {

// Answers whether the lock key nVirtKey is on. An empty function removes the source.
void SetKeyToggleSource(std::function<bool(int nVirtKey)> source);

} // namespace pixmora
