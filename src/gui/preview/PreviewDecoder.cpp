#include "gui/preview/PreviewDecoder.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <cstring>

#include "core/sys/MediumFileSystem.h"
#include "gui/preview/PdfDrawing.h"

namespace orvo {
namespace {

// The formats a photograph of a marker comes in. Everything else (SVG, XPM, icons, ...) is
// refused, whatever Qt could read.
const QList<QByteArray> kPhotoFormats = {"jpeg", "jpg", "png", "tiff", "tif", "bmp", "gif", "webp"};

PreviewImage Refused(const QString& reason) {
    PreviewImage result;
    result.reason = reason;
    return result;
}

QString SystemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Reads the regular file `path` whole into `out`, at most kMaxPreviewFileBytes. Empty
// result or the reason.
QString ReadRegularFile(const std::string& medium, const std::string& path, QByteArray& out) {
    CMediumFileSystem fs;
    if (!medium.empty() && fs.SetMediumRoot(medium) != 0)
        return QString::fromUtf8("納品媒体フォルダを開けません。");
    int fd = -1;
    const int err = fs.OpenFile(path, kOpenRead | kOpenNonBlock, 0, fd);
    if (err == ENOENT) return QString::fromUtf8("ファイルがありません。");
    if (err == ELOOP) return QString::fromUtf8("シンボリックリンクは表示しません。");
    if (err) return QString::fromUtf8("ファイルを開けません: ") + SystemError(err);

    QString reason;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = QString::fromUtf8("ファイルを開けません: ") + SystemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = QString::fromUtf8("通常のファイルではないため表示しません。");
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxPreviewFileBytes) {
        reason = QString::fromUtf8("ファイルが大きすぎるため表示しません。");
    } else {
        // One byte more than the size seen, so that a file growing meanwhile is noticed.
        const auto size = static_cast<std::size_t>(st.st_size);
        out.resize(static_cast<qsizetype>(size + 1));
        std::size_t at = 0;
        for (;;) {
            std::size_t got = 0;
            if (const int readErr = fs.Read(fd, out.data() + at, size + 1 - at, got)) {
                reason = QString::fromUtf8("ファイルを読めません: ") + SystemError(readErr);
                break;
            }
            if (got == 0) break;
            if ((at += got) > size) {
                reason = QString::fromUtf8("ファイルが読み込み中に変わりました。");
                break;
            }
        }
        out.resize(static_cast<qsizetype>(at));
    }
    fs.Close(fd);
    if (!reason.isEmpty()) out.clear();
    return reason;
}

PreviewImage DecodePdf(const QByteArray& bytes, QSize box, const std::atomic<bool>* cancel) {
    PdfPage page;
    switch (DrawPdfElsewhere(bytes, box, cancel, page)) {
        case PdfDrawing::Done:
            break;
        case PdfDrawing::NoProgram:
            return Refused(QString::fromUtf8(
                "PDFを表示するプログラム（orvo-pdf-preview）が見つからないため表示できません。"));
        case PdfDrawing::TimedOut:
            return Refused(QString::fromUtf8("PDFの描画に時間がかかりすぎるため表示しません。"));
        case PdfDrawing::Cancelled: {
            PreviewImage cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        case PdfDrawing::Failed:
            return Refused(QString::fromUtf8("PDFを描画できないため表示しません。"));
    }
    switch (page.status) {
        case PdfPageStatus::Drawn:
            break;
        case PdfPageStatus::Password:
            return Refused(QString::fromUtf8("パスワードで保護されたPDFのため表示できません。"));
        case PdfPageStatus::Broken:
            return Refused(QString::fromUtf8("PDFが壊れているため表示できません。"));
        case PdfPageStatus::NoPage:
            return Refused(QString::fromUtf8("PDFにページがありません。"));
        case PdfPageStatus::NotDrawn:
            return Refused(QString::fromUtf8("PDFのページを描画できません。"));
    }
    PreviewImage result;
    result.fullSize = page.points;
    result.image = std::move(page.image);
    return result;
}

// True for a JPEG whose picture comes in one sequential scan of all its components: its decoder
// scales while decoding, holding a few rows at a time. A progressive or multi-scan JPEG keeps
// the coefficients of the whole picture until its last scan, however small it is shown.
bool IsSingleScanJpeg(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    int components = 0;
    for (qsizetype i = 2; i + 3 < bytes.size();) {
        if (at(i) != 0xFF) return false;
        const unsigned char marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
        const qsizetype payload = i + 4;
        if (length < 2 || payload + length - 2 > bytes.size()) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // Start of frame: only baseline and extended sequential Huffman frames.
            if ((marker != 0xC0 && marker != 0xC1) || length < 8) return false;
            components = at(payload + 5);
        } else if (marker == 0xDA) {  // the first scan
            return components > 0 && length >= 3 && at(payload) == components;
        }
        i = payload + length - 2;
    }
    return false;
}

PreviewImage DecodeImage(const QByteArray& bytes, const QByteArray& format, QSize box) {
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kMaxPreviewDecodeMegabytes);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return Refused(QString::fromUtf8("画像が壊れているため表示できません。"));
    const qint64 decodedBytes = qint64(stored.width()) * stored.height() * 4;
    const bool tooLarge = decodedBytes > qint64(kMaxPreviewDecodeMegabytes) << 20;
    const QString tooLargeReason =
        QString::fromUtf8("画像が大きすぎるため表示しません（%1×%2ピクセル）。")
            .arg(stored.width())
            .arg(stored.height());
    // Only the JPEG decoder scales while decoding, and only a single-scan JPEG's; the others
    // hold the whole picture at once.
    if (tooLarge && !((format == "jpeg" || format == "jpg") && IsSingleScanJpeg(bytes)))
        return Refused(tooLargeReason);
    // The scaled size applies before the orientation is: a quarter turn swaps the box.
    const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize target = FitInto(stored, quarterTurn ? box.transposed() : box);
    if (target != stored) reader.setScaledSize(target);

    PreviewImage result;
    result.fullSize = quarterTurn ? stored.transposed() : stored;
    if (!reader.read(&result.image) || result.image.isNull())
        return Refused(tooLarge ? tooLargeReason
                                : QString::fromUtf8("画像が壊れているため表示できません。"));
    return result;
}

}  // namespace

QSize FitInto(QSize size, QSize box) {
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

PreviewImage DecodePreviewBytes(const QByteArray& bytes, QSize box,
                                const std::atomic<bool>* cancel) {
    if (bytes.isEmpty()) return Refused(QString::fromUtf8("空のファイルです。"));
    if (bytes.startsWith("%PDF-")) return DecodePdf(bytes, box, cancel);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty() || !kPhotoFormats.contains(format))
        return Refused(QString::fromUtf8("画像またはPDFのファイルではないため表示できません。"));
    return DecodeImage(bytes, format, box);
}

PreviewImage DecodePreview(const std::string& medium, const std::string& path, QSize box,
                           const std::atomic<bool>* cancel) {
    QByteArray bytes;
    const QString reason = ReadRegularFile(medium, path, bytes);
    if (!reason.isEmpty()) return Refused(reason);
    return DecodePreviewBytes(bytes, box, cancel);
}

}  // namespace orvo
