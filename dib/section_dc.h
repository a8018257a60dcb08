// CSectionDC: a memory device context with a CSectionDib selected, the source of a blit. Open
// selects the section and an explicit 256-entry palette of system palette indices; Close undoes it.
#pragma once

#include "dib/section_dib.h"
#include "platform/afx/cdc.h"
#include "platform/afx/gdi_object.h"

class CSectionDC : public CDC {
    DECLARE_DYNCREATE(CSectionDC)
public:
    CSectionDC();
    ~CSectionDC() override;

    // Opening an open object closes it first.
    void Open(CSectionDib* pDib);
    void Close();

    BOOL m_bOpen;
    CPalette m_palette;
    int m_nSavedDC;
};
