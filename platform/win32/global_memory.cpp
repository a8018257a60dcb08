#include "platform/win32/global_memory.h"

#include "platform/win32/zeroed_pages.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Blocks at least this large come straight from the kernel, which hands out zeroed pages on first
// touch: a big picture that is never written costs no resident memory and no time to clear.
constexpr SIZE_T kMapThreshold = 64 * 1024;

struct Block {
    void* address = nullptr;
    SIZE_T size = 0;
    bool mapped = false;
    unsigned locks = 0;
};

class BlockTable {
public:
    HGLOBAL Add(const Block& block) {
        std::lock_guard lock(m_mutex);
        // Handles are small numbers of their own residue (1 modulo 4; windows and GDI objects take
        // others): never a valid address, and never the value of another kind of handle.
        m_next += 4;
        UINT_PTR id = m_next;
        m_blocks.emplace(id, block);
        return reinterpret_cast<HGLOBAL>(id);
    }

    template <typename F>
    auto With(HGLOBAL handle, F&& f) -> decltype(f(static_cast<Block*>(nullptr))) {
        std::lock_guard lock(m_mutex);
        auto it = m_blocks.find(reinterpret_cast<UINT_PTR>(handle));
        return f(it == m_blocks.end() ? nullptr : &it->second);
    }

    bool Remove(HGLOBAL handle, Block& removed) {
        std::lock_guard lock(m_mutex);
        auto it = m_blocks.find(reinterpret_cast<UINT_PTR>(handle));
        if (it == m_blocks.end())
            return false;
        removed = it->second;
        m_blocks.erase(it);
        return true;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<UINT_PTR, Block> m_blocks;
    UINT_PTR m_next = 0x1001;
};

// Never destroyed: blocks may be freed by the destructors of other static objects at exit.
BlockTable& Table() {
    static BlockTable& table = *new BlockTable;
    return table;
}

void Release(const Block& block) {
    if (block.mapped)
        pixmora::UnmapZeroedPages(block.address, block.size);
    else
        std::free(block.address);
}

} // namespace

HGLOBAL GlobalAlloc(UINT /*uFlags*/, SIZE_T dwBytes) {
    // Every block is movable and zero-filled whatever the flags: callers never rely on less.
    Block block;
    block.size = dwBytes;
    if (dwBytes >= kMapThreshold) {
        void* p = pixmora::MapZeroedPages(dwBytes);
        if (p == nullptr)
            return NULL;
        block.address = p;
        block.mapped = true;
    } else {
        block.address = std::calloc(dwBytes == 0 ? 1 : dwBytes, 1);
        if (block.address == nullptr)
            return NULL;
    }
    try {
        return Table().Add(block);
    } catch (const std::bad_alloc&) {
        Release(block);
        return NULL;
    }
}

LPVOID GlobalLock(HGLOBAL hMem) {
    return Table().With(hMem, [](Block* block) -> LPVOID {
        if (block == nullptr)
            return nullptr;
        ++block->locks;
        return block->address;
    });
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    return Table().With(hMem, [](Block* block) -> BOOL {
        if (block == nullptr || block->locks == 0)
            return FALSE;
        --block->locks;
        return block->locks != 0 ? TRUE : FALSE;
    });
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    Block block;
    if (!Table().Remove(hMem, block))
        return hMem;
    Release(block);
    return NULL;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    return Table().With(hMem, [](Block* block) -> SIZE_T { return block == nullptr ? 0 : block->size; });
}
