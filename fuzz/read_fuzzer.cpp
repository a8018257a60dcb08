// Feeds arbitrary bytes to the .BMP reader as a file, then copies and saves what it accepted.
#include "dib/packed_dib.h"
#include "fuzz/input_file.h"
#include "fuzz/promised_size.h"
#include "platform/afx/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= sizeof(BITMAPFILEHEADER) &&
        PromisesHugePicture(data + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER)))
        return 0;
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;

    CPackedDib dib;
    CString errorText;
    try {
        if (!dib.Read(path.c_str(), errorText))
            return 0;
        CPackedDib copy;
        copy.CopyFrom(dib);
        CString saveError;
        copy.Save("/dev/null", saveError);
    } catch (CMemoryException* e) {
        e->Delete();
    }
    return 0;
}
