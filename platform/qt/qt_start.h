// The program's start on Qt, for AfxWinMain: the QApplication, made on Qt's offscreen platform for
// a print from the command line where no display answers, and the window system, clipboard and
// dialogs that live as long as the object. No Qt in this header: main() makes it.
#pragma once

#include "platform/afx/window_system_start.h"

#include <memory>

std::unique_ptr<pixmora::WindowSystemStart> MakeQtWindowSystemStart();
