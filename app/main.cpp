// The viewer's entry point: the one application object, and the framework's main on the Qt window
// system.
#include "app/command_line_help.h"
#include "app/pixmora_app.h"
#include "platform/qt/qt_start.h"
#include "res/resources.h"

#include <memory>

CPixmoraApp theApp;

int main(int argc, char* argv[]) {
    const std::unique_ptr<pixmora::WindowSystemStart> windowSystem = MakeQtWindowSystemStart();
    return AfxWinMain(PixmoraResourceHandle(), argc, argv, g_pixmoraCommandLineHelp, windowSystem.get());
}
