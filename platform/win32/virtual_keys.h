// Virtual-key codes that are not a letter or digit (those are their upper-case characters). Plain
// definitions only, because the resource compiler reads this header as well.
#pragma once

#define VK_BACK 0x08
#define VK_CAPITAL 0x14
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F6 0x75
#define VK_F10 0x79
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The minus key of the main keyboard.
#define VK_OEM_MINUS 0xBD
