// Hands arbitrary bytes to CPackedDib::Attach as a packed-DIB block, as a foreign clipboard block
// arrives, and copies out what it accepted.
#include "dib/packed_dib.h"
#include "fuzz/promised_size.h"
#include "platform/afx/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PromisesHugePicture(data, size))
        return 0;
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (hMem == NULL)
        return 0;
    void* block = GlobalLock(hMem);
    if (size != 0)
        std::memcpy(block, data, size);
    GlobalUnlock(hMem);

    try {
        CPackedDib foreign;
        foreign.Attach(hMem);
        if (foreign.IsValid()) {
            if (foreign.GetHandle() != hMem)
                std::abort();
            CPackedDib copy;
            copy.CopyFrom(foreign);
            foreign.Detach();
        }
    } catch (CMemoryException* e) {
        e->Delete();
    }
    // Refused or detached, the block is still ours and unlocked.
    if (GlobalUnlock(hMem) != FALSE || GlobalFree(hMem) != NULL)
        std::abort();
    return 0;
}
