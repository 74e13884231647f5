// PDFs are drawn in a process of their own (orvo-pdf-preview), one per file: a crafted PDF can
// keep its drawing busy for minutes or take any amount of memory, and the drawing cannot be
// interrupted. The process gets a time limit, a processor-time and a memory limit, no descriptor
// of the window's (not the medium's folder nor its lock), and is killed when the window asks
// for another file or closes.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <atomic>

#include "gui/preview/PdfPage.h"

namespace orvo {

enum class PdfDrawing {
    Done,       // `page` holds what the process made of the file
    NoProgram,  // orvo-pdf-preview is not installed beside the window
    TimedOut,   // it took longer than the time limit and was killed
    Cancelled,  // `cancel` was set and it was killed
    Failed,     // it could not start, died or answered nonsense (a limit it ran into, say)
};

inline constexpr int kPdfDrawingTimeoutMs = 10000;

// Draws the first page of `bytes` into `box` in orvo-pdf-preview. Waits for it on the calling
// thread, looking at `cancel` (may be null) every tenth of a second.
PdfDrawing DrawPdfElsewhere(const QByteArray& bytes, QSize box, const std::atomic<bool>* cancel,
                            PdfPage& page);

// The program and the time limit to use instead (tests; "" and 0 for the defaults). The
// default program is found relative to the running executable, where it is installed.
void SetPdfDrawingProgram(const QString& program, int timeoutMs = 0);

}  // namespace orvo
