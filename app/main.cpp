// The viewer's entry point: the one application object, and the framework's main.
#include "app/pixmora_app.h"
#include "res/resources.h"

CPixmoraApp theApp;

int main(int argc, char* argv[]) {
    return AfxWinMain(PixmoraResourceHandle(), argc, argv);
}
