// The first page of a PDF drawn into a box, and the bytes that carry it from the process that
// draws it (orvo-pdf-preview) to the window.
//
// Message: "OPDF", then five 32-bit little-endian numbers (status, the page's width and height
// in points, the image's width and height), then the image's pixels, 4 bytes each
// (QImage::Format_RGB32), row after row.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace orvo {

enum class PdfPageStatus { Drawn = 0, Password = 1, Broken = 2, NoPage = 3, NotDrawn = 4 };

struct PdfPage {
    PdfPageStatus status = PdfPageStatus::Broken;
    QSize points;  // the page's size in points
    QImage image;  // Format_RGB32, on white; null unless Drawn
};

// Draws the first page of `bytes` at 150 dpi at most, fitted into `box`. Needs a
// QGuiApplication. Runs in orvo-pdf-preview only: a crafted PDF can take minutes and any
// amount of memory to draw.
PdfPage DrawPdfFirstPage(const QByteArray& bytes, QSize box);

QByteArray EncodePdfPage(const PdfPage& page);
// False unless `bytes` is one whole message whose image fits `box`.
bool DecodePdfPage(const QByteArray& bytes, QSize box, PdfPage& out);

}  // namespace orvo
