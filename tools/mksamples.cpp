// Draws the sample bitmaps of samples/: small pictures of every depth, with odd widths and colour
// tables shorter than the depth allows, so that the row padding and the colour count show.
#include "dib/packed_dib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Painter = void (*)(CDib& dib);

struct Sample {
    const char* fileName;
    int width;
    int height;
    int bitCount;
    int colors; // 0: the depth's full table, or none above 8 bits
    Painter paint;
};

void SetColors(CDib& dib, const RGBQUAD* colors, int count) {
    CRgbQuadArray table;
    table.SetSize(count);
    for (int i = 0; i < count; ++i)
        table[i] = colors[i];
    dib.SetColorTable(0, count, table);
}

// Distance from the picture's centre, in units of its smaller half-side.
double Radius(const CDib& dib, int x, int y) {
    const double cx = (dib.GetWidth() - 1) / 2.0;
    const double cy = (dib.GetHeight() - 1) / 2.0;
    const double half = std::min(cx, cy) + 0.5;
    return std::hypot(x - cx, y - cy) / half;
}

// Two colours: a dark disc on a light checkerboard.
void PaintChecker(CDib& dib) {
    const RGBQUAD colors[] = {{0x60, 0x20, 0x10, 0}, {0xE0, 0xF0, 0xF8, 0}};
    SetColors(dib, colors, 2);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const bool light = ((x / 4 + y / 4) % 2 == 0) && Radius(dib, x, y) > 0.7;
            if (light)
                dib.m_rows[y][x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
}

// Sixteen colours: the classic console palette as vertical bars.
void PaintBars(CDib& dib) {
    const RGBQUAD colors[16] = {
        {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
        {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
        {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
        {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
    };
    SetColors(dib, colors, 16);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const int index = (x * 16 / dib.GetWidth() + (y < dib.GetHeight() / 4 ? 8 : 0)) % 16;
            dib.m_rows[y][x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index);
        }
    }
}

// 200 colours, fewer than the depth allows: a warm-to-cool ramp drawn as a radial gradient.
void PaintRamp(CDib& dib) {
    RGBQUAD colors[200];
    for (int i = 0; i < 200; ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i * 255 / 199), static_cast<BYTE>(128 + (i % 50)),
                            static_cast<BYTE>(255 - i * 255 / 199), 0};
    SetColors(dib, colors, 200);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const double r = std::min(Radius(dib, x, y) / 1.5, 1.0);
            dib.m_rows[y][x] = static_cast<BYTE>(r * 199);
        }
    }
}

// 5-5-5 words: red across, green up, blue along the diagonal.
void PaintGradient16(CDib& dib) {
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const int r = x * 31 / (dib.GetWidth() - 1);
            const int g = y * 31 / (dib.GetHeight() - 1);
            const int b = (x + y) * 31 / (dib.GetWidth() + dib.GetHeight() - 2);
            const int word = (r << 10) | (g << 5) | b;
            dib.m_rows[y][2 * x] = static_cast<BYTE>(word & 0xFF);
            dib.m_rows[y][2 * x + 1] = static_cast<BYTE>(word >> 8);
        }
    }
}

void PutTrueColor(CDib& dib, int x, int y, double r, double g, double b) {
    const int step = dib.GetBitCount() / 8;
    BYTE* pixel = dib.m_rows[y] + x * step;
    pixel[0] = static_cast<BYTE>(std::lround(b * 255));
    pixel[1] = static_cast<BYTE>(std::lround(g * 255));
    pixel[2] = static_cast<BYTE>(std::lround(r * 255));
    if (step == 4)
        pixel[3] = 0;
}

// Coloured rings around the centre.
void PaintRings(CDib& dib) {
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const double t = Radius(dib, x, y) * 6.0;
            PutTrueColor(dib, x, y, 0.5 + 0.5 * std::sin(t), 0.5 + 0.5 * std::sin(t + 2.1),
                         0.5 + 0.5 * std::sin(t + 4.2));
        }
    }
}

// Interfering waves.
void PaintPlasma(CDib& dib) {
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const double v = std::sin(x / 3.0) + std::sin(y / 2.5) + std::sin((x + y) / 4.0);
            PutTrueColor(dib, x, y, 0.5 + v / 6.0, 0.5 + std::sin(v) / 2.0, 0.5 - v / 6.0);
        }
    }
}

const Sample kSamples[] = {
    {"checker-1bpp.bmp", 61, 37, 1, 0, PaintChecker}, {"bars-4bpp.bmp", 47, 33, 4, 0, PaintBars},
    {"ramp-8bpp.bmp", 75, 50, 8, 200, PaintRamp},     {"gradient-16bpp.bmp", 45, 30, 16, 0, PaintGradient16},
    {"rings-24bpp.bmp", 101, 67, 24, 0, PaintRings},  {"plasma-32bpp.bmp", 33, 21, 32, 0, PaintPlasma},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pixmora-mksamples FOLDER\n", stderr);
        return 2;
    }
    for (const Sample& sample : kSamples) {
        CPackedDib dib;
        dib.Create(sample.width, sample.height, sample.bitCount, sample.colors);
        sample.paint(dib);
        const std::string path = std::string(argv[1]) + "/" + sample.fileName;
        CString errorText;
        if (!dib.Save(path.c_str(), errorText)) {
            std::fprintf(stderr, "%s\n", errorText.GetString());
            return 1;
        }
    }
    return 0;
}
