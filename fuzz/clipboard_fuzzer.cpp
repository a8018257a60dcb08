// Another program's image/bmp bytes, taken as a CF_DIB block; and any bytes as a CF_DIB block of
// ours offered as a .BMP file. What is taken must attach as the model's packed DIB.
#include "decoder/bmp_decoder.h"
#include "dib/packed_dib.h"
#include "fuzz/promised_size.h"
#include "platform/win32/clipboard_bmp.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pictures that would need a large block only spend the run on clearing memory.
    if (bmpdecode::Inspect(data, size).blockSize > kMaxFuzzedBlock)
        return 0;
    std::string reason;
    const HGLOBAL hDib = pixmora::PackedDibFromBmpFile(data, size, reason);
    if (hDib != NULL) {
        CPackedDib dib;
        dib.Attach(hDib);
        if (!dib.IsValid())
            std::abort();
        dib.Detach();
        GlobalFree(hDib);
    } else if (reason.empty()) {
        std::abort();
    }

    const std::vector<BYTE> file = pixmora::PackedDibToBmpFile(data, size);
    if (!file.empty() &&
        (file.size() > size + 14 || std::memcmp(file.data() + 14, data, file.size() - 14) != 0))
        std::abort();
    return 0;
}
