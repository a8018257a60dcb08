// The program's start on Qt, for AfxWinMain: the QApplication, made on Qt's offscreen platform for
// a print from the command line where no display answers, and the window system, clipboard and
// dialogs that live as long as the object. No Qt in this header: main() makes it.
// Under an address-space limit a large picture must still find room: the viewer keeps one malloc
// arena and starts Qt's raster threads at once with small stacks (raster_threads.h).
#pragma once

#include "platform/afx/window_system_start.h"

#include <memory>

std::unique_ptr<pixmora::WindowSystemStart> MakeQtWindowSystemStart();
