// The resources the framework loads by id (dialog templates, strings): the program's module, set
// by the application at start-up. NULL until then, so that every load finds nothing.
#pragma once

#include "platform/win32/resources.h"

#include <string_view>

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstance);

namespace pixmora {

// String nID of those resources; empty where there is no such string.
std::string_view ResourceString(UINT nID);

} // namespace pixmora
