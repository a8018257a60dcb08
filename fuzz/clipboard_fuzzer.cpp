// Another program's image/bmp bytes, taken as a CF_DIB block; and any bytes as a CF_DIB block of
// ours offered as a .BMP file. What is taken must attach as the model's packed DIB.
#include "dib/packed_dib.h"
#include "platform/win32/clipboard_bmp.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ForeignBmpResult result = PackedDibFromBmpFile(data, size);
    if (result.verdict == ForeignBmp::kTaken) {
        CPackedDib dib;
        dib.Attach(result.hDib);
        if (!dib.IsValid())
            std::abort();
        dib.Detach();
        GlobalFree(result.hDib);
    } else if (result.hDib != NULL) {
        std::abort();
    }

    const std::vector<BYTE> file = PackedDibToBmpFile(data, size);
    if (!file.empty() &&
        (file.size() > size + 14 || std::memcmp(file.data() + 14, data, file.size() - 14) != 0))
        std::abort();
    return 0;
}
