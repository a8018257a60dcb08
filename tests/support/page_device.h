// A printer page of the given capabilities that records where each picture lands, for tests of
// what a view prints.
#pragma once

#include "platform/win32/gdi_device.h"

#include <vector>

class CPageDevice : public GdiDevice {
public:
    CPageDevice(int horzRes, int vertRes, int aspectX = 1, int aspectY = 1)
        : m_horzRes(horzRes), m_vertRes(vertRes), m_aspectX(aspectX), m_aspectY(aspectY) {}
    int GetCaps(int index) const override {
        switch (index) {
        case HORZRES:
            return m_horzRes;
        case VERTRES:
            return m_vertRes;
        case ASPECTX:
            return m_aspectX;
        case ASPECTY:
            return m_aspectY;
        default:
            return GetScreenCaps(index, m_horzRes, m_vertRes);
        }
    }
    void DrawPicture(const RECT& rcDest, const RECT&, const Surface&) override { m_drawn.push_back(rcDest); }

    std::vector<RECT> m_drawn;

private:
    int m_horzRes, m_vertRes, m_aspectX, m_aspectY;
};
