// The widgets that show the windows of the window table, for the Qt code that needs a window's
// widget (an owner for a dialog or a message box). Each part of the Qt layer registers the widgets
// it makes.
#pragma once

#include "platform/win32/window.h"

class QWidget;

// NULL for a window without a widget.
QWidget* PeerWidget(HWND hWnd);
// NULL removes the entry.
void SetPeerWidget(HWND hWnd, QWidget* pWidget);
