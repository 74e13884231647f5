/*
 * Runs the preview program as a child process for one PDF: writes the file to its standard input,
 * waits in short steps so that cancelling and the time limit take effect, and has DecodePdfPage
 * check the answer. Confine applies the limits in the child. The program path and time limit are
 * shared between threads under g_mutex and read before the child starts, so a change affects later
 * drawings.
 */
#include "gui/preview/PdfDrawing.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <csignal>
#include <optional>

namespace orvo {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitMemory = false;  // the sanitizers reserve terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif

// 2 GiB; the operand is an rlim_t because 2 << 30 overflows a 32-bit int.
constexpr rlim_t kMaxAddressSpace = rlim_t{2} << 30;
constexpr rlim_t kMaxProcessorSeconds = 30;
constexpr int kPollMs = 100;

QMutex g_mutex;
QString g_program;
int g_timeoutMs = 0;

QString Program() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_program.isEmpty()) return g_program;
    }
    const QString path =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(ORVO_PDF_PREVIEW_FROM_BINDIR "/orvo-pdf-preview"));
    return QFileInfo(path).isExecutable() ? QDir::cleanPath(path) : QString();
}

int TimeoutMs() {
    QMutexLocker lock(&g_mutex);
    return g_timeoutMs > 0 ? g_timeoutMs : kPdfDrawingTimeoutMs;
}

// In the new process, before the program starts: limits, death with the thread that started
// it, and no descriptor of the window's beyond the three standard ones.
void Confine() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // With soft and hard limit equal, the kernel kills a child that has used 30 seconds of
    // processor time; the caller sees a crash exit and reports Failed, not TimedOut.
    const rlimit cpu{kMaxProcessorSeconds, kMaxProcessorSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (kLimitMemory) {
        const rlimit memory{kMaxAddressSpace, kMaxAddressSpace};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace

void SetPdfDrawingProgram(const QString& program, int timeoutMs) {
    QMutexLocker lock(&g_mutex);
    g_program = program;
    g_timeoutMs = timeoutMs;
}

PdfDrawing DrawPdfElsewhere(const QByteArray& bytes, QSize box, const std::atomic<bool>* cancel,
                            PdfPage& page) {
    const QString program = Program();
    if (program.isEmpty()) return PdfDrawing::NoProgram;
    const int timeoutMs = TimeoutMs();

    QProcess process;
    process.setProgram(program);
    process.setArguments({QString::number(box.width()), QString::number(box.height())});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(Confine);
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(timeoutMs)) return PdfDrawing::Failed;

    // Kills the process when the caller no longer wants the page or the time is up.
    const auto stopped = [&]() -> std::optional<PdfDrawing> {
        std::optional<PdfDrawing> why;
        // The flag is tested first, so a drawing that is both cancelled and late counts as
        // Cancelled.
        if (cancel && cancel->load())
            why = PdfDrawing::Cancelled;
        else if (clock.elapsed() > timeoutMs)
            why = PdfDrawing::TimedOut;
        if (why) {
            process.kill();
            process.waitForFinished(-1);
        }
        return why;
    };
    process.write(bytes);
    while (process.bytesToWrite() > 0) {
        // False can just mean 100 ms without progress; writing is abandoned when the child is no
        // longer running either.
        if (!process.waitForBytesWritten(kPollMs) && process.state() != QProcess::Running) break;
        if (const auto why = stopped()) return *why;
    }
    // The program reads until end of file; without this it would wait for more input until the
    // time limit.
    process.closeWriteChannel();
    while (!process.waitForFinished(kPollMs)) {
        // waitForFinished also returns false when the process had already ended, for instance
        // during the writing above.
        if (process.state() != QProcess::Running) break;
        if (const auto why = stopped()) return *why;
    }
    // The exit code is not consulted: a program that refuses its input writes nothing, and
    // DecodePdfPage rejects an empty answer.
    if (process.exitStatus() != QProcess::NormalExit) return PdfDrawing::Failed;
    return DecodePdfPage(process.readAllStandardOutput(), box, page) ? PdfDrawing::Done
                                                                     : PdfDrawing::Failed;
}

}  // namespace orvo
