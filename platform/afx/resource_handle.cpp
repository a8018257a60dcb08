/*
 * Holds one process-wide module handle and looks strings up in it, giving an empty view for a
 * missing string.
 */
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

std::string_view pixmora::ResourceString(UINT nID) {
    return pixmora::FindString(g_hResources, nID).value_or("");
}
