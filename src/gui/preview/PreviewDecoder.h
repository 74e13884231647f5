// Decoding of one deliverable file for the preview: JPEG with its EXIF orientation applied,
// PNG, TIFF, BMP, GIF and WebP as Qt reads them, and the first page of a PDF (drawn in another
// process), scaled while decoding to fit a box.
//
// Files come from an untrusted medium. A file of the medium is opened beneath the medium's
// folder without following symbolic links (CMediumFileSystem); a file from elsewhere (added by
// the user) may be reached through links. Either way only a regular file is read, opened
// without blocking (a FIFO or a device never hangs the decoder), and at most kMaxFileBytes of
// it. Pictures whose pixels would not fit kMaxDecodeBytes are refused before decoding, and the
// decoder's own allocations are limited as well. Other image formats (SVG among them, which
// can refer to other files) are not decoded.
//
// Thread-safe: runs on a worker thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <string>

namespace orvo {

struct PreviewImage {
    QImage image;            // null when the file cannot be shown
    QString reason;          // why it cannot be shown (plain text); empty when image is set
    QSize fullSize;          // the picture's own size (after orientation), when known
    bool cancelled = false;  // given up because `cancel` was set: says nothing of the file
};

inline constexpr std::size_t kMaxPreviewFileBytes = 256u << 20;
inline constexpr int kMaxPreviewDecodeMegabytes = 128;

// `size` fitted into `box`, aspect ratio kept, never enlarged.
QSize FitInto(QSize size, QSize box);

// Decodes `path` to an image that fits `box` (aspect ratio kept, never enlarged). `medium` is
// the loaded medium's folder ("" when none): paths below it are confined to it. A PDF is drawn
// in another process (PdfDrawing.h), given up as soon as `cancel` (may be null) is set.
PreviewImage DecodePreview(const std::string& medium, const std::string& path, QSize box,
                           const std::atomic<bool>* cancel = nullptr);

// Decodes bytes already read (the part of DecodePreview after reading).
PreviewImage DecodePreviewBytes(const QByteArray& bytes, QSize box,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace orvo
