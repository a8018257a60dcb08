// Our CF_DIB block as other programs are given it: locked for reading while it is read, and its PNG.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

#include <QByteArray>

#include <atomic>

// A block locked for reading, unlocked on every path.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL hMem) : m_hMem(hMem), m_bytes(static_cast<const BYTE*>(GlobalLock(hMem))) {}
    ~LockedBlock() {
        if (m_bytes != nullptr)
            GlobalUnlock(m_hMem);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    const BYTE* Bytes() const { return m_bytes; }

private:
    HGLOBAL m_hMem;
    const BYTE* m_bytes;
};

// The PNG of the block's picture, or empty where memory ran short or *stop was set.
QByteArray EncodePng(const BYTE* bytes, SIZE_T size, const std::atomic<bool>& stop);
