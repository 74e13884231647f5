/*
 * Draws a PDF's first page to an image and converts the result to and from the message passed
 * between processes. DrawPdfFirstPage and EncodePdfPage run one after the other in the drawing
 * process, DecodePdfPage in the receiving one. The decoder takes nothing in the message for
 * granted: it checks every header number and the total length before it allocates an image or
 * changes its output.
 */
#include "gui/preview/PdfPage.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <cstdint>
#include <cstring>

#include "gui/preview/PreviewDecoder.h"

namespace orvo {
namespace {

constexpr char kMagic[4] = {'O', 'P', 'D', 'F'};
// 24 bytes: the magic at 0, then status at 4, points at 8 and 12, image size at 16 and 20.
constexpr qsizetype kHeaderBytes = 4 + 5 * 4;

void Put(QByteArray& out, std::uint32_t value) {
    // Low byte first whatever the machine's byte order: 1280 (0x500) goes out as 00 05 00 00.
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

std::uint32_t Get(const QByteArray& in, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

}  // namespace

PdfPage DrawPdfFirstPage(const QByteArray& bytes, QSize box) {
    PdfPage result;
    // QBuffer needs a non-const array. Copy and buffer are declared before the document, so they
    // outlive it while it reads from them.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        result.status = document.error() == QPdfDocument::Error::IncorrectPassword
                            ? PdfPageStatus::Password
                            : PdfPageStatus::Broken;
        return result;
    }
    if (document.pageCount() < 1) {
        result.status = PdfPageStatus::NoPage;
        return result;
    }
    const QSizeF points = document.pagePointSize(0);
    // The status is still the default, Broken.
    if (points.width() <= 0 || points.height() <= 0) return result;
    // A page of 595 x 842 points becomes 1240 x 1754 pixels at 150 dpi, then 904 x 1280 in a 1280
    // x 1280 box.
    result.points = points.toSize();
    // Points are 1/72 inch; the page is drawn at 150 dpi at most, and fitted into the box.
    const QImage page =
        document.render(0, FitInto((points * 150.0 / 72.0).toSize().expandedTo(QSize(1, 1)), box));
    if (page.isNull()) {
        result.status = PdfPageStatus::NotDrawn;
        return result;
    }
    // The page is drawn without paper: put it on white.
    result.image = QImage(page.size(), QImage::Format_RGB32);
    result.image.fill(Qt::white);
    QPainter(&result.image).drawImage(0, 0, page);
    result.status = PdfPageStatus::Drawn;
    return result;
}

QByteArray EncodePdfPage(const PdfPage& page) {
    // A page marked Drawn with a null image goes out as Drawn with size 0 x 0, which DecodePdfPage
    // refuses.
    const bool drawn = page.status == PdfPageStatus::Drawn && !page.image.isNull();
    const QImage image = drawn ? page.image.convertToFormat(QImage::Format_RGB32) : QImage();
    QByteArray out(kMagic, sizeof kMagic);
    Put(out, static_cast<std::uint32_t>(drawn ? PdfPageStatus::Drawn : page.status));
    // A negative size cast to unsigned would exceed INT32_MAX and make the decoder refuse the
    // message.
    Put(out, static_cast<std::uint32_t>(std::max(0, page.points.width())));
    Put(out, static_cast<std::uint32_t>(std::max(0, page.points.height())));
    Put(out, static_cast<std::uint32_t>(image.width()));
    Put(out, static_cast<std::uint32_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return out;
}

bool DecodePdfPage(const QByteArray& bytes, QSize box, PdfPage& out) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.constData(), kMagic, 4) != 0) return false;
    const std::uint32_t status = Get(bytes, 4);
    const std::uint32_t width = Get(bytes, 16), height = Get(bytes, 20);
    if (status > static_cast<std::uint32_t>(PdfPageStatus::NotDrawn) ||
        width > static_cast<std::uint32_t>(box.width()) ||
        height > static_cast<std::uint32_t>(box.height()) || Get(bytes, 8) > INT32_MAX ||
        Get(bytes, 12) > INT32_MAX)
        return false;
    const auto drawn = static_cast<PdfPageStatus>(status) == PdfPageStatus::Drawn;
    // An image must come with Drawn and with no other status.
    if (drawn != (width > 0 && height > 0)) return false;
    // The box check above bounds this product: a 1280 x 1280 box allows at most 6553600 bytes of
    // pixels.
    if (bytes.size() != kHeaderBytes + qsizetype(width) * height * 4) return false;
    out.status = static_cast<PdfPageStatus>(status);
    out.points = QSize(static_cast<int>(Get(bytes, 8)), static_cast<int>(Get(bytes, 12)));
    out.image = QImage();
    if (!drawn) return true;
    out.image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (int y = 0; y < out.image.height(); ++y)
        std::memcpy(out.image.scanLine(y),
                    bytes.constData() + kHeaderBytes + qsizetype(y) * width * 4, width * 4);
    return true;
}

}  // namespace orvo
