// The version block's id and the values of its fixed part. Plain definitions only, because the
// resource compiler reads this header as well.
#pragma once

#define VS_VERSION_INFO 1
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS__WINDOWS32 0x00000004L // NOLINT(bugprone-reserved-identifier): the system's name
#define VFT_APP 0x00000001L
#define VFT2_UNKNOWN 0x00000000L
