// Whether the clipboard offers a bitmap that Paste can take (CF_DIB); the clipboard is not opened.
#pragma once

#include "platform/win32/types.h"

BOOL IsClipboardDibAvailable();
