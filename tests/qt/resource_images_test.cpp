// Bitmap and icon resources as Qt images: rows of every resource depth in either order, the colour
// of an index past the table, the icon's mask as alpha, and the resources that give no image.
#include "platform/qt/icon_image.h"
#include "platform/qt/resource_images.h"
#include "support/packed_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Bitmap {
    int width;
    int height; // negative for top-down rows
    int bitCount;
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> bits;

    pixmora::BitmapResource Resource() const {
        return {MakeHeader(width, height, static_cast<WORD>(bitCount)), colors.data(), colors.size(),
                bits.data(), bits.size()};
    }
};

struct Pixel {
    int x;
    int y; // top-down
    QRgb rgb;
};

constexpr RGBQUAD kRed = {0, 0, 255, 0};
constexpr RGBQUAD kGreen = {0, 255, 0, 0};
constexpr RGBQUAD kWhite = {255, 255, 255, 0};
constexpr QRgb kBlack = 0xFF000000;

TEST(ResourceImages, BitmapsOfEachDepthShowTheirPixelsTopRowFirst) {
    struct Case {
        const char* name;
        Bitmap bitmap;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"1 bpp, bottom-up, the ninth pixel in the second byte of a 4-byte row",
         {9, 2, 1, {kRed, kGreen}, {0x80, 0x80, 0, 0, 0, 0, 0, 0}},
         {{0, 1, 0xFF00FF00},
          {8, 1, 0xFF00FF00},
          {1, 1, 0xFFFF0000},
          {0, 0, 0xFFFF0000},
          {8, 0, 0xFFFF0000}}},
        {"4 bpp, top-down, an index past the table black",
         {3, -2, 4, {kGreen}, {0x01, 0x00, 0, 0, 0x00, 0x10, 0, 0}},
         {{0, 0, 0xFF00FF00}, {1, 0, kBlack}, {2, 0, 0xFF00FF00}, {2, 1, kBlack}, {1, 1, 0xFF00FF00}}},
        {"8 bpp", {2, 1, 8, {kRed, kWhite}, {1, 0, 0, 0}}, {{0, 0, 0xFFFFFFFF}, {1, 0, 0xFFFF0000}}},
        {"24 bpp, blue first",
         {2, 1, 24, {}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}},
         {{0, 0, 0xFF332211}, {1, 0, 0xFF665544}}},
        {"32 bpp, the fourth byte no alpha", {1, 1, 32, {}, {0x11, 0x22, 0x33, 0x00}}, {{0, 0, 0xFF332211}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ImageFromBitmap(c.bitmap.Resource());
        ASSERT_EQ(image.size(), QSize(c.bitmap.width, std::abs(c.bitmap.height)));
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(image.pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
}

TEST(ResourceImages, BitmapsThatHoldNoPictureGiveNoImage) {
    const Bitmap cases[] = {
        {1, 1, 16, {}, {0, 0, 0, 0}},          // not a resource depth
        {2, 2, 24, {}, std::vector<BYTE>(15)}, // a byte short of two rows
        {0, 1, 8, {kRed}, {0, 0, 0, 0}},       // no width
        {1, 1, 2, {kRed}, {0, 0, 0, 0}},       // no DIB depth
    };
    for (const Bitmap& b : cases)
        EXPECT_TRUE(ImageFromBitmap(b.Resource()).isNull())
            << b.width << " x " << b.height << " at " << b.bitCount;
}

TEST(ResourceImages, AnIconsMaskMakesItsPixelsTransparent) {
    const Bitmap picture{2, 2, 1, {kWhite, kRed}, {0x40, 0, 0, 0, 0, 0, 0, 0}};
    // Bottom-up like the picture: the bottom row's left pixel is masked.
    const std::vector<BYTE> mask = {0x80, 0, 0, 0, 0, 0, 0, 0};
    const pixmora::IconImage icon{picture.Resource(), mask.data(), mask.size()};
    const QImage image = ImageFromIcon(icon);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 1), 0u);
    EXPECT_EQ(image.pixel(1, 1), 0xFFFF0000);
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFF);

    const Bitmap deep{2, 2, 24, {}, std::vector<BYTE>(16)};
    EXPECT_TRUE(ImageFromIcon({deep.Resource(), mask.data(), mask.size()}).isNull());
}

} // namespace
