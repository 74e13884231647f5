// The photo preview: what it shows for pictures, PDFs and files it must not or cannot show,
// and how the pane hands decoding to a worker and keeps recent results.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QtTest>

#include "PreviewImages.h"
#include "TempFolder.h"
#include "gui/preview/PdfDrawing.h"
#include "gui/preview/PhotoPreview.h"
#include "gui/preview/PreviewDecoder.h"

using namespace orvo;
using namespace orvo::test;

namespace {

const QSize kBox(400, 400);

// The orvo-pdf-preview processes this process has started and not yet reaped.
QList<QString> DrawingProcesses() {
    QList<QString> pids;
    const QString self = QString::number(::getpid());
    for (const QFileInfo& entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(entry.filePath() + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(orvo-pdf-previe") && fields.size() > 1 && fields[1] == self.toUtf8())
            pids.append(entry.fileName());
    }
    return pids;
}

void Write(const std::string& path, const QByteArray& bytes) {
    WriteFile(path, bytes.toStdString());
}

long MaxResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

class PhotoPreviewTest : public QObject {
    Q_OBJECT

private slots:
    // A picture claiming billions of pixels costs no more than a bounded amount of memory:
    // refused by its header, or (JPEG) decoded at a reduced scale.
    void enormousPicturesCostBoundedMemory_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusedSize");  // empty: shown scaled down
        QTest::newRow("PNG 100000x100000") << PngClaiming(100000, 100000) << "100000×100000";
        QTest::newRow("JPEG 65000x65000")
            << WithClaimedJpegSize(Encoded(CornerMarkedImage(), "JPG"), 65000, 65000) << QString();
        // Its decoder would hold every coefficient of the picture: about 2 GB for this one.
        QTest::newRow("progressive JPEG 30000x30000")
            << WithClaimedJpegSize(ProgressiveJpeg(CornerMarkedImage()), 30000, 30000)
            << "30000×30000";
    }
    void enormousPicturesCostBoundedMemory() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusedSize);
        const bool refused = !refusedSize.isEmpty();
        TempFolder temp;
        Write(temp / "huge", bytes);
        const long before = MaxResidentKiB();
        const PreviewImage result = DecodePreview("", temp / "huge", kBox);
        QVERIFY2(MaxResidentKiB() - before < (kMaxPreviewDecodeMegabytes + 16) * 1024,
                 qPrintable(QString::number(MaxResidentKiB() - before)));
        if (refused) {
            QVERIFY(result.image.isNull());
            QVERIFY2(result.reason.contains("大きすぎる"), qPrintable(result.reason));
            QVERIFY2(result.reason.contains(refusedSize), qPrintable(result.reason));
            QVERIFY(MaxResidentKiB() - before < 16 * 1024);
        } else {
            QVERIFY(result.image.width() <= kBox.width() && result.image.height() <= kBox.height());
        }
    }

    // Orientation 6: the picture is turned a quarter clockwise, so it stands upright and its
    // top-left corner goes to the top right; a large one is scaled into the box while decoding,
    // the orientation taken into account.
    void jpegIsTurnedByItsExifOrientation_data() {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small") << QSize(96, 48) << QSize(48, 96);
        QTest::newRow("scaled into the box") << QSize(1600, 800) << QSize(200, 400);
    }

    void jpegIsTurnedByItsExifOrientation() {
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        TempFolder temp;
        Write(temp / "turned.jpg",
              WithExifOrientation(
                  Encoded(CornerMarkedImage(stored.width(), stored.height()), "JPG"), 6));
        const PreviewImage result = DecodePreview("", temp / "turned.jpg", kBox);
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        QCOMPARE(result.image.size(), shown);
        QCOMPARE(result.fullSize, stored.transposed());
        QVERIFY(Near(result.image.pixelColor(result.image.width() - 3, 3), Qt::red));
        QVERIFY(Near(result.image.pixelColor(3, 3), Qt::blue));
    }

    void pdfShowsItsFirstPage() {
        TempFolder temp;
        Write(temp / "page.pdf", OnePagePdf());
        const PreviewImage result = DecodePreview("", temp / "page.pdf", kBox);
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        QCOMPARE(result.image.height(), kBox.height());
        QVERIFY(std::abs(result.image.width() - qRound(400 * 595.0 / 842.0)) <= 1);
        QVERIFY(Near(result.image.pixelColor(result.image.width() / 2, 10), Qt::green));
        QVERIFY(Near(result.image.pixelColor(result.image.width() / 2, 390), Qt::white));
    }

    void pngTiffAndBmpAreShown_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("TIFF") << QByteArray("TIFF");
        QTest::newRow("BMP") << QByteArray("BMP");
    }
    void pngTiffAndBmpAreShown() {
        QFETCH(QByteArray, format);
        TempFolder temp;
        Write(temp / "photo", Encoded(CornerMarkedImage(), format.constData()));
        const PreviewImage result = DecodePreview("", temp / "photo", kBox);
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        QVERIFY(Near(result.image.pixelColor(2, 2), Qt::red));
    }

    // What cannot be shown is named; nothing blocks and nothing outside the medium is read
    // through a link on it.
    void filesThatCannotBeShownGiveTheReason_data() {
        QTest::addColumn<QString>("file");  // below the medium unless absolute
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a picture") << "text.jpg"
                                       << "画像またはPDFのファイルではない";
        QTest::newRow("SVG, which can refer to other files") << "drawing.svg"
                                                             << "画像またはPDFのファイルではない";
        QTest::newRow("empty") << "empty.jpg"
                               << "空のファイル";
        QTest::newRow("corrupt JPEG") << "corrupt.jpg"
                                      << "壊れている";
        QTest::newRow("corrupt PDF") << "corrupt.pdf"
                                     << "PDFが壊れている";
        QTest::newRow("missing") << "missing.jpg"
                                 << "ファイルがありません";
        QTest::newRow("FIFO") << "fifo.jpg"
                              << "通常のファイルではない";
        QTest::newRow("link to a photo") << "link.jpg"
                                         << "シンボリックリンク";
        QTest::newRow("link to /dev/zero") << "zero.jpg"
                                           << "シンボリックリンク";
        QTest::newRow("linked folder on the way") << "linked/photo.jpg"
                                                  << "シンボリックリンク";
        QTest::newRow("added from outside, a link to /dev/zero") << "/outside/zero.jpg"
                                                                 << "通常のファイルではない";
    }
    void filesThatCannotBeShownGiveTheReason() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        TempFolder temp;
        const std::string medium = temp / "medium/";
        MakeFolders(medium);
        MakeFolders(temp / "outside");
        MakeFolders(temp / "elsewhere");
        const QByteArray photo = Encoded(CornerMarkedImage(), "JPG");
        Write(temp / "elsewhere/photo.jpg", photo);
        Write(medium + "text.jpg", "just text, no picture");
        Write(medium + "drawing.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
        Write(medium + "empty.jpg", "");
        Write(medium + "corrupt.jpg", photo.left(20) + QByteArray(4000, '\x55'));
        Write(medium + "corrupt.pdf", "%PDF-1.4\nthis is no PDF at all");
        QCOMPARE(::mkfifo((medium + "fifo.jpg").c_str(), 0644), 0);
        QCOMPARE(::symlink((temp / "elsewhere/photo.jpg").c_str(), (medium + "link.jpg").c_str()),
                 0);
        QCOMPARE(::symlink("/dev/zero", (medium + "zero.jpg").c_str()), 0);
        QCOMPARE(::symlink((temp / "elsewhere").c_str(), (medium + "linked").c_str()), 0);
        QCOMPARE(::symlink("/dev/zero", (temp / "outside/zero.jpg").c_str()), 0);

        const std::string path =
            file.startsWith('/') ? temp / file.mid(1).toStdString() : medium + file.toStdString();
        QElapsedTimer timer;
        timer.start();
        const PreviewImage result = DecodePreview(medium, path, kBox);
        QVERIFY(result.image.isNull());
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
        QVERIFY(timer.elapsed() < 5000);
    }

    // A PDF is drawn in a process of its own: one that takes too long is given up when its time
    // is up, when another file is asked for and when the pane closes, and nothing of it stays.
    void pdfThatTakesTooLongIsGivenUp() {
        TempFolder temp;
        Write(temp / "slow.pdf", SlowPdf());
        Write(temp / "b.png", Encoded(CornerMarkedImage(40, 80), "PNG"));
        QElapsedTimer timer;

        SetPdfDrawingProgram("", 1000);
        timer.start();
        const PreviewImage late = DecodePreview("", temp / "slow.pdf", kBox);
        SetPdfDrawingProgram("", 0);
        QVERIFY2(late.reason.contains("時間がかかりすぎる"), qPrintable(late.reason));
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(DrawingProcesses().size(), 0);

        {
            // A descriptor of this process that is not closed on exec (the medium's folder, say)
            // does not reach the drawing process, which runs under its limits.
            const int held = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
            QVERIFY(held >= 0);
            CPhotoPreview pane;
            pane.ShowFile("", temp / "slow.pdf");
            QList<QString> drawing;
            QTRY_COMPARE((drawing = DrawingProcesses()).size(), 1);
            const QString helper = "/proc/" + drawing.front();
            for (const QFileInfo& fd :
                 QDir(helper + "/fd")
                     .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                QVERIFY2(fd.symLinkTarget() != QDir::cleanPath(QString::fromStdString(temp.path())),
                         qPrintable(fd.fileName()));
            QFile limits(helper + "/limits");
            QVERIFY(limits.open(QIODevice::ReadOnly));
            QVERIFY(QRegularExpression("Max cpu time +30 +30").match(limits.readAll()).hasMatch());
            ::close(held);
            timer.restart();
            pane.ShowFile("", temp / "b.png");
            QTRY_VERIFY(!pane.pending());
            QCOMPARE(pane.image().size(), QSize(40, 80));
            QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
            QTRY_COMPARE(DrawingProcesses().size(), 0);

            pane.ShowFile("", temp / "slow.pdf");
            QTRY_COMPARE(DrawingProcesses().size(), 1);
            timer.restart();
        }
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(DrawingProcesses().size(), 0);
    }

    // A cut-off JPEG is shown as far as it goes or refused; it never brings the window down.
    void truncatedJpegIsShownOrRefused() {
        const QByteArray photo = Encoded(CornerMarkedImage(400, 300), "JPG");
        const PreviewImage result = DecodePreviewBytes(photo.left(photo.size() / 2), kBox);
        QVERIFY(!result.image.isNull() || !result.reason.isEmpty());
    }

    // The pane: a file is decoded off the user-interface thread; only the file asked for last
    // is shown; a file seen before comes from the cache at once.
    void paneShowsTheLastFileAskedForAndKeepsRecentOnes() {
        TempFolder temp;
        Write(temp / "a.jpg", Encoded(CornerMarkedImage(), "JPG"));
        Write(temp / "b.png", Encoded(CornerMarkedImage(40, 80), "PNG"));
        CPhotoPreview pane;
        pane.resize(300, 300);
        pane.show();
        QSignalSpy shown(&pane, &CPhotoPreview::fileShown);

        pane.ShowFile("", temp / "a.jpg");
        QVERIFY(pane.pending());
        QCOMPARE(pane.reason(), QString("読み込み中…"));
        pane.ShowFile("", temp / "b.png");
        QTRY_VERIFY(!pane.pending());
        QCOMPARE(pane.image().size(), QSize(40, 80));
        // Whatever became of a.jpg, it was not shown after b.png.
        QTest::qWait(100);
        QCOMPARE(pane.image().size(), QSize(40, 80));
        QCOMPARE(pane.path(), temp / "b.png");

        pane.ShowFile("", temp / "a.jpg");
        QTRY_VERIFY(!pane.pending());
        QCOMPARE(pane.image().size(), QSize(96, 48));
        pane.ShowFile("", temp / "b.png");
        QVERIFY(!pane.pending());
        QCOMPARE(pane.image().size(), QSize(40, 80));

        pane.ShowFile("", "");
        QVERIFY(pane.image().isNull());
        QVERIFY(pane.reason().isEmpty());
        QVERIFY(shown.count() >= 3);
    }
};

QTEST_MAIN(PhotoPreviewTest)
#include "PhotoPreviewTest.moc"
