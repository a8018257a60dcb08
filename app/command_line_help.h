// What the viewer says of its command line: its usage lines and its --help.
#pragma once

#include "platform/afx/command_line_info.h"

extern const pixmora::CommandLineHelp g_pixmoraCommandLineHelp;
