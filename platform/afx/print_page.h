// What printing and print preview do alike: one page through the client, and the message on a fault.
#pragma once

#include "platform/afx/print_info.h"

#include <functional>
#include <string>

class CDC;

// Draws page nPage of pClient on pDC: makes it pInfo's current page, then OnPrepareDC and, unless
// that clears m_bContinuePrinting, startPage (when set) and OnPrint with m_rectDraw set to page.
// Every page starts from the context's state at the beginning of the document: the context is
// saved before OnPrepareDC and restored after, also when the client throws. FALSE when OnPrepareDC
// stopped the document or startPage refused the page; OnPrint did not run then.
BOOL AfxPrintPage(CDC* pDC, CPrintClient* pClient, CPrintInfo* pInfo, UINT nPage, const CRect& page,
                  const std::function<bool()>& startPage = {});

// Tells the user why printing or preview could not go on.
void AfxReportPrintFault(const std::string& text);
