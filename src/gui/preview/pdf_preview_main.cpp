// orvo-pdf-preview WIDTH HEIGHT: draws the first page of the PDF read from standard input,
// fitted into WIDTH x HEIGHT, and writes it to standard output (PdfPage.h). The window runs it
// for each PDF it shows, with limits, so that a crafted PDF costs the window nothing.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "gui/preview/PdfPage.h"
#include "gui/preview/PreviewDecoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: orvo-pdf-preview WIDTH HEIGHT < PDF > PAGE\n", stderr);
        return 2;
    }
    const QSize box(std::atoi(argv[1]), std::atoi(argv[2]));
    if (box.width() < 1 || box.height() < 1 || box.width() > 16384 || box.height() > 16384)
        return 2;
    // Nothing is shown: the page is drawn in memory.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    QByteArray bytes;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
        bytes.append(chunk, static_cast<qsizetype>(got));
        if (static_cast<std::size_t>(bytes.size()) > orvo::kMaxPreviewFileBytes) return 3;
    }
    const QByteArray out = orvo::EncodePdfPage(orvo::DrawPdfFirstPage(bytes, box));
    return std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout) ==
                       static_cast<std::size_t>(out.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
