// The framework's growable arrays. Growing that runs out of memory raises CMemoryException.
#pragma once

#include "platform/afx/exceptions.h"
#include "platform/win32/types.h"

#include <new>
#include <stdexcept>
#include <vector>

// ARG_TYPE is how Add takes an element: by const reference by default, by value in CByteArray.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    int GetSize() const { return static_cast<int>(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty() ? TRUE : FALSE; }

    // New elements are value-initialised (zero for the plain types kept here).
    void SetSize(int nNewSize) {
        // Zero and negative sizes empty the array. resize throws length_error rather than
        // bad_alloc for a count beyond max_size, so both are converted.
        try {
            m_data.resize(nNewSize > 0 ? static_cast<size_t>(nNewSize) : 0);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }
    void RemoveAll() {
        // clear alone would keep the capacity; shrink_to_fit asks for the memory back.
        m_data.clear();
        m_data.shrink_to_fit();
    }

    int Add(ARG_TYPE newElement) {
        try {
            m_data.push_back(newElement);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        return GetSize() - 1;
    }

    // Nothing checks the index: it must lie in 0 to GetSize() - 1, and a negative one becomes a
    // huge size_t.
    TYPE GetAt(int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    TYPE& operator[](int nIndex) { return m_data[static_cast<size_t>(nIndex)]; }
    const TYPE& operator[](int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }

    // The pointer is good only until the array next reallocates, as Add or SetSize may do.
    TYPE* GetData() { return m_data.data(); }
    const TYPE* GetData() const { return m_data.data(); }

private:
    std::vector<TYPE> m_data;
};

using CByteArray = CArray<BYTE, BYTE>;
