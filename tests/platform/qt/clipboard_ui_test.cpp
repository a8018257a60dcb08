// The clipboard on Qt's offscreen platform, whose system clipboard lives in this process: what other
// programs would be offered, and what their data becomes.
#include "dib/packed_dib.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/clipboard_bmp.h"
#include "support/bmp_builder.h"
#include "support/process_limits.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

// Another program's data, counting the questions asked of it (each would cost a round trip to that
// program, or Qt's whole timeout when it does not answer).
class CountingMimeData : public QMimeData {
public:
    explicit CountingMimeData(int& asked) : m_asked(asked) {}
    QStringList formats() const override {
        ++m_asked;
        return QMimeData::formats();
    }
    bool hasFormat(const QString& mimeType) const override {
        ++m_asked;
        return QMimeData::hasFormat(mimeType);
    }

private:
    int& m_asked;
};

class QtClipboardTest : public testing::Test {
protected:
    void SetUp() override { m_clipboard = std::make_unique<QtClipboard>(); }
    void TearDown() override {
        if (OpenClipboard(NULL)) {
            EmptyClipboard();
            CloseClipboard();
        }
        m_clipboard.reset();
    }

    // Copies as the program does: a new packed copy handed to the system. Returns its handle.
    static HGLOBAL Copy(const CDib& source) {
        CPackedDib copy;
        copy.CopyFrom(source);
        HGLOBAL hMem = copy.GetHandle();
        copy.Detach();
        EXPECT_TRUE(OpenClipboard(NULL));
        EXPECT_TRUE(EmptyClipboard());
        EXPECT_EQ(SetClipboardData(CF_DIB, hMem), hMem);
        EXPECT_TRUE(CloseClipboard());
        return hMem;
    }

    // The block on the clipboard, read as a paste does; empty when there is none.
    static std::string Paste() {
        std::string bytes;
        if (!OpenClipboard(NULL))
            return bytes;
        auto hMem = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
        if (const auto* block = static_cast<const char*>(GlobalLock(hMem))) {
            bytes.assign(block, GlobalSize(hMem));
            GlobalUnlock(hMem);
        }
        CloseClipboard();
        return bytes;
    }

    // Another program puts these formats on the clipboard; `asked` counts the questions asked of it.
    static void Offer(const std::vector<std::pair<QString, QByteArray>>& formats, int* asked = nullptr) {
        QMimeData* data = asked != nullptr ? new CountingMimeData(*asked) : new QMimeData;
        for (const auto& [type, bytes] : formats)
            data->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }

    static QByteArray Png(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    std::unique_ptr<QtClipboard> m_clipboard;
};

TEST_F(QtClipboardTest, OurBitmapIsOfferedAsBmpAndPng) {
    CPackedDib dib;
    dib.Create(5, 3, 8, 0);
    CRgbQuadArray colors;
    colors.SetSize(256);
    for (int i = 0; i < 256; ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
    dib.SetColorTable(0, 256, colors);
    for (int i = 0; i < 3 * 8; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i * 37);
    HGLOBAL hMem = Copy(dib);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/bmp"));
    EXPECT_TRUE(data->hasFormat("image/png"));
    const QByteArray bmp = data->data("image/bmp");
    const auto* block = static_cast<const char*>(GlobalLock(hMem));
    const QByteArray packed(block, static_cast<qsizetype>(GlobalSize(hMem)));
    GlobalUnlock(hMem);
    ASSERT_EQ(bmp.size(), 14 + packed.size());
    EXPECT_EQ(bmp.mid(14), packed);
    DWORD offBits;
    std::memcpy(&offBits, bmp.constData() + 10, 4);
    EXPECT_EQ(offBits, 14u + 40 + 1024);

    const QImage fromBmp = QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
    const QImage fromPng =
        QImage::fromData(data->data("image/png"), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(fromPng.size(), QSize(5, 3));
    EXPECT_EQ(fromPng, fromBmp);
    // Bottom row first in the block: pixel (1, 2) of the picture is row 0's second byte.
    const RGBQUAD c = colors[dib.m_pBits[1]];
    EXPECT_EQ(fromPng.pixel(1, 2), qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    EXPECT_EQ(Paste().size(), static_cast<size_t>(packed.size())) << "read back in-process";
}

// Other programs see the colours the view shows: 5-bit channels widened to full brightness.
TEST_F(QtClipboardTest, TheOfferedPngHoldsTheColoursOnTheScreen) {
    CPackedDib dib;
    dib.Create(4, 2, 16, 0);
    const WORD top[4] = {0x7FFF, 0x7C00, 0x03E0, 0x001F};
    std::memcpy(dib.m_pBits + dib.m_pHeader->biSizeImage / 2, top, sizeof top);
    Copy(dib);
    const QImage png = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG")
                           .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(4, 2));
    const QRgb want[4] = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(png.pixel(x, 0), want[x]) << x;
    EXPECT_EQ(png.pixel(0, 1), qRgb(0, 0, 0));
}

// Pictures past Qt's own limit of 128 MB for an image go both ways: 36 million pixels, which Qt
// would hold in 144 MB, here in a DIB of 108 MB whose PNG is small.
TEST_F(QtClipboardTest, APictureLargerThanQtsImageLimitIsCopiedAndPastedAsPng) {
    constexpr int kSide = 6000;
    constexpr size_t kLine = kSide * 3;
    CPackedDib dib;
    dib.Create(kSide, kSide, 24, 0);
    std::memcpy(dib.m_pBits, "\x01\x02\x03", 3);                     // bottom left
    std::memcpy(dib.m_pBits + kLine * kSide - 3, "\x04\x05\x06", 3); // top right
    Copy(dib);
    const QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
    ASSERT_FALSE(png.isEmpty());

    Offer({{"image/png", png}});
    const std::string block = Paste();
    ASSERT_EQ(block.size(), 40 + kLine * kSide);
    EXPECT_EQ(block.substr(0, 40), std::string(reinterpret_cast<const char*>(dib.m_pHeader), 40));
    EXPECT_EQ(block.substr(40, 6), std::string("\x01\x02\x03\0\0\0", 6));
    EXPECT_EQ(block.substr(block.size() - 6), std::string("\0\0\0\x04\x05\x06", 6));
}

TEST_F(QtClipboardTest, AnotherProgramsDataFreesOursAndIsReadAsCfDib) {
    CPackedDib dib;
    dib.Create(2, 2, 24, 0);
    HGLOBAL ours = Copy(dib);

    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(200, 100, 50)); // top left
    Offer({{"image/png", Png(image)}});
    EXPECT_EQ(GlobalSize(ours), 0u) << "our block is freed when another program takes the clipboard";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

    const std::string block = Paste();
    ASSERT_EQ(block.size(), 40u + 2 * 12);
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_EQ(block.substr(40 + 12, 3), "\x32\x64\xC8") << "the top row comes last, blue first";
    EXPECT_EQ(block.substr(40, 3), "\x1E\x14\x0A");

    QImage alpha(1, 1, QImage::Format_ARGB32);
    alpha.fill(qRgba(1, 2, 3, 128));
    Offer({{"image/png", Png(alpha)}});
    const std::string withAlpha = Paste();
    ASSERT_EQ(withAlpha.size(), 40u + 4);
    std::memcpy(&header, withAlpha.data(), sizeof header);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(withAlpha.substr(40), std::string("\x03\x02\x01\x80", 4));
}

TEST_F(QtClipboardTest, ForeignBmpIsTakenExactlyOrDecodedAndBadDataRefused) {
    BmpBuilder b;
    b.width = 4;
    b.height = 2;
    b.bitCount = 4;
    b.gap = 0;
    // What the plain form states: the image size, and the table's length as colours used and important.
    b.sizeImage = static_cast<DWORD>(b.ImageSize());
    b.clrUsed = b.clrImportant = 16;
    const std::string file = b.Bytes();
    Offer({{"image/bmp", QByteArray(file.data(), static_cast<qsizetype>(file.size()))}});
    EXPECT_EQ(Paste(), file.substr(14));

    // 16 bpp with 5-6-5 masks, all pure red: decoded into 24 bpp.
    BmpBuilder masked;
    masked.width = 2;
    masked.height = 1;
    masked.bitCount = 16;
    masked.compression = BI_BITFIELDS;
    masked.gap = 12;
    std::string maskedFile = masked.Bytes();
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(&maskedFile[54], masks, sizeof masks);
    std::memcpy(&maskedFile[66], "\x00\xF8\x00\xF8", 4);
    Offer({{"image/bmp", QByteArray(maskedFile.data(), static_cast<qsizetype>(maskedFile.size()))}});
    const std::string decoded = Paste();
    ASSERT_EQ(decoded.size(), 40u + 8);
    // Red only, in blue-green-red order, the five bits scaled by rounding.
    EXPECT_EQ(decoded.substr(40, 6), std::string("\x00\x00\xFF\x00\x00\xFF", 6));

    // Run-length encoding is decoded; a bitmap that cannot be taken leaves the reason.
    BmpBuilder rle;
    rle.width = 4;
    rle.height = 1;
    rle.compression = BI_RLE8;
    rle.pixelData = std::string("\x04\x07\x00\x01", 4);
    const std::string rleFile = rle.Bytes();
    Offer({{"image/bmp", QByteArray(rleFile.data(), static_cast<qsizetype>(rleFile.size()))}});
    const std::string fromRle = Paste();
    ASSERT_EQ(fromRle.size(), 40u + 1024 + 4);
    EXPECT_EQ(fromRle.substr(40 + 1024), "\x07\x07\x07\x07");
    BmpBuilder empty;
    empty.width = 10;
    empty.height = 0;
    const std::string emptyFile = empty.Bytes();
    Offer({{"image/bmp", QByteArray(emptyFile.data(), static_cast<qsizetype>(emptyFile.size()))}});
    ASSERT_TRUE(OpenClipboard(NULL));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    EXPECT_STREQ(pixmora::GetClipboardRefusal(), "The picture has no pixels: width 10, height 0");
    CloseClipboard();

    // A BMP that is refused gives way to the PNG beside it; garbage alone gives nothing.
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(7, 8, 9));
    Offer({{"image/bmp", QByteArray("BM garbage")}, {"image/png", Png(image)}});
    EXPECT_EQ(Paste().substr(40, 3), "\x09\x08\x07");
    Offer({{"image/bmp", QByteArray("BM garbage")}, {"image/png", QByteArray("\x89PNG garbage")}});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << "offered, though it will not be read";
    ASSERT_TRUE(OpenClipboard(NULL));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    EXPECT_EQ(std::string(pixmora::GetClipboardRefusal()).rfind("Can not read the PNG image", 0), 0u)
        << pixmora::GetClipboardRefusal();
    CloseClipboard();
    Offer({{"text/plain", QByteArray("text")}});
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(QtClipboardTest, EmptyingClearsTheSystemClipboard) {
    CPackedDib dib;
    dib.Create(1, 1, 1, 0);
    Copy(dib);
    ASSERT_TRUE(OpenClipboard(NULL));
    EmptyClipboard();
    CloseClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(data == nullptr || !data->hasFormat("image/bmp"));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

// The viewer asks on every idle pass whether Paste can be chosen; another program is asked once
// per change of the clipboard, and the answer follows each change, ours included.
TEST_F(QtClipboardTest, AnotherProgramIsAskedOncePerChangeOfTheClipboard) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(7, 8, 9));
    BmpBuilder b;
    b.sizeImage = static_cast<DWORD>(b.ImageSize());
    b.clrUsed = b.clrImportant = 256;
    const std::string file = b.Bytes();
    const QByteArray bmp(file.data(), static_cast<qsizetype>(file.size()));
    CPackedDib dib;
    dib.Create(2, 2, 8, 0);
    struct Change {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> formats; // none: our own copy
        bool ours;
        BOOL available;
    };
    const Change changes[] = {
        {"a PNG", {{"image/png", Png(image)}}, false, TRUE},
        {"nothing answered", {}, false, FALSE},
        {"a BMP", {{"image/bmp", bmp}}, false, TRUE},
        {"our copy", {}, true, TRUE},
        {"text", {{"text/plain", "text"}}, false, FALSE},
        {"our copy", {}, true, TRUE},
        {"a BMP and a PNG", {{"image/bmp", bmp}, {"image/png", Png(image)}}, false, TRUE},
    };
    for (const Change& change : changes) {
        int asked = 0;
        if (change.ours)
            Copy(dib);
        else
            Offer(change.formats, &asked);
        EXPECT_EQ(IsClipboardFormatAvailable(CF_DIB), change.available) << change.what;
        const int first = asked;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(IsClipboardFormatAvailable(CF_DIB), change.available) << change.what;
        EXPECT_EQ(asked, first) << "asked again while the clipboard stayed the same: " << change.what;
        if (!change.ours) {
            EXPECT_GT(first, 0) << change.what;
        }
    }
    EXPECT_EQ(Paste().substr(0, 40), file.substr(14, 40)) << "the BMP beside the PNG is pasted";
    ASSERT_TRUE(OpenClipboard(NULL));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "emptied by us";
}

// AddressSanitizer reserves far more address space than the limits below would leave.
#ifndef PIXMORA_UNDER_ASAN
using QtClipboardDeathTest = QtClipboardTest;

// A request of another program that our memory cannot serve is answered with no data: nothing
// reaches Qt's event loop, the block is not left locked, and a later request is served whole. Each
// runs in a child whose address space has room for little more than it has.
TEST_F(QtClipboardDeathTest, ARequestMemoryCannotServeGetsNothingAndTheNextIsServed) {
    constexpr int kSide = 2048; // a 4 MB block
    CPackedDib dib;
    dib.Create(kSide, kSide, 8, 0);
    unsigned seed = 1;
    for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i) {
        seed = seed * 1103515245u + 12345u;
        dib.m_pBits[i] = static_cast<BYTE>(seed >> 24); // noise, so that its PNG is as large
    }
    HGLOBAL hMem = Copy(dib);
    const qsizetype bmpSize = static_cast<qsizetype>(14 + GlobalSize(hMem));
    struct Request {
        const char* what;
        const char* type;
        bool bmpMade; // the file already made before memory runs short
        long long room;
    };
    const Request requests[] = {
        {"the file", "image/bmp", false, 1 << 20},
        {"the PNG", "image/png", false, 1 << 20},
        {"the PNG, once the file is made", "image/png", true, 5 << 20},
    };
    for (const Request& request : requests) {
        EXPECT_EXIT(
            {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                if (request.bmpMade && data->data("image/bmp").size() != bmpSize)
                    std::_Exit(4);
                struct rlimit old = {};
                getrlimit(RLIMIT_AS, &old);
                struct rlimit tight = old;
                tight.rlim_cur = static_cast<rlim_t>(MappedBytes() + request.room);
                setrlimit(RLIMIT_AS, &tight);
                const bool refused = data->data(request.type).isEmpty();
                setrlimit(RLIMIT_AS, &old);
                if (!refused)
                    std::_Exit(1);
                GlobalLock(hMem);
                if (GlobalUnlock(hMem))
                    std::_Exit(2); // it was left locked
                const QByteArray served = data->data(request.type);
                const bool whole = request.type == std::string("image/bmp")
                                       ? served.size() == bmpSize
                                       : QImage::fromData(served, "PNG").size() == QSize(kSide, kSide);
                std::_Exit(whole ? 0 : 3);
            },
            testing::ExitedWithCode(0), "")
            << request.what;
    }
}
#endif

} // namespace
