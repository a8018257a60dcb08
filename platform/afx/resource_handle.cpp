#include "platform/afx/resource_handle.h"

namespace {

HINSTANCE g_hResources = nullptr;

} // namespace

HINSTANCE AfxGetResourceHandle() {
    return g_hResources;
}

void AfxSetResourceHandle(HINSTANCE hInstance) {
    g_hResources = hInstance;
}
