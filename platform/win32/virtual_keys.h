// Virtual-key codes that are not a letter or digit (those are their upper-case characters). Plain
// definitions only, because the resource compiler reads this header as well.
#pragma once

#define VK_BACK 0x08
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F6 0x75
