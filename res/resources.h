// The program's compiled resources: the handle the framework loads them from by id.
#pragma once

#include "platform/win32/resources.h"

HINSTANCE PixmoraResourceHandle();
