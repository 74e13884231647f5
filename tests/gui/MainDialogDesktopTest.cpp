// The window as a desktop user meets it: the photo preview beside the list, folders and files
// dropped on the window, clicks and drags on the state icons, the wheel over the area box,
// the wait cursor while a medium loads, the window frame, and a screenshot of it all.
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QWheelEvent>

#include "DialogHarness.h"
#include "FaultyFileSystem.h"
#include "PreviewImages.h"
#include "gui/app/Settings.h"
#include "gui/preview/PhotoPreview.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// Two areas: 1 with two JPEG photographs, 2 with one PDF.
MediumContents TwoAreas() {
    MediumContents m;
    m.areas = {{1, "", 2, "JPG"}, {2, "", 1, "PDF"}};
    return m;
}

std::string PhotoPath(const std::string& medium, const AreaContents& area, int serial) {
    return medium + RecordFolderOf(area.areaNo) + "/" + PhotoFileName(area, serial);
}

// Drops `paths` (as file URLs) on the dialog at `pos` (dialog coordinates).
bool Drop(QWidget* dialog, const QStringList& paths, QPoint pos) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    return drop.isAccepted();
}

QPoint OverList(DialogHarness& h) {
    return h.List()->mapTo(h.dlg.get(), h.List()->rect().center());
}
QPoint OverFolderLabel(DialogHarness& h) {
    QWidget* label = h.dlg->findChild<QWidget*>("static_0");
    return label->mapTo(h.dlg.get(), label->rect().center());
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Wheel(QWidget* w, int delta) {
    const QPointF pos = QPointF(w->rect().center());
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

}  // namespace

class MainDialogDesktopTest : public QObject {
    Q_OBJECT

private slots:
    // The current row's file is shown beside the list; the pane's visibility is remembered.
    void previewFollowsTheCurrentRowAndIsRemembered() {
        DialogHarness h;
        const MediumContents m = TwoAreas();
        h.RememberMedium(m);
        WriteFile(PhotoPath(h.Medium(), m.areas[0], 1),
                  Encoded(CornerMarkedImage(120, 60), "JPG").toStdString());
        h.Open();
        CPhotoPreview* preview = h.dlg->preview();
        QVERIFY(preview->isVisible());
        auto* show = qobject_cast<QCheckBox*>(h.Item(IDC_SHOW_PREVIEW));
        QVERIFY(show && show->isChecked());

        h.Select({0});
        QCOMPARE(preview->path(), h.dlg->session().GetDeliverable(0).sourcePath);
        QTRY_VERIFY(!preview->pending());
        QCOMPARE(preview->image().size(), QSize(120, 60));
        // The second photograph turned into a link to a picture elsewhere after loading.
        const std::string elsewhere = h.Outside("elsewhere.jpg");
        WriteFile(elsewhere, Encoded(CornerMarkedImage(), "JPG").toStdString());
        const std::string linked = h.dlg->session().GetDeliverable(1).sourcePath;
        QCOMPARE(::unlink(linked.c_str()), 0);
        QCOMPARE(::symlink(elsewhere.c_str(), linked.c_str()), 0);
        h.Select({1});
        QTRY_VERIFY(!preview->pending());
        QVERIFY(preview->image().isNull());
        QVERIFY2(preview->reason().contains("シンボリックリンク"), qPrintable(preview->reason()));
        h.Select({2});  // the fixture's PDF is a few bytes, no real PDF
        QTRY_VERIFY(!preview->pending());
        QVERIFY(preview->image().isNull());
        QVERIFY2(preview->reason().contains("PDF"), qPrintable(preview->reason()));

        QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(5, show->height() / 2));
        QVERIFY(!show->isChecked());
        QVERIFY(!preview->isVisible());
        h.dlg.reset();
        QCOMPARE(CProfile::Get(settings::kPreviewVisible), 0);
        h.Open();
        QVERIFY(!qobject_cast<QCheckBox*>(h.Item(IDC_SHOW_PREVIEW))->isChecked());
        QVERIFY(h.dlg->preview()->isHidden());
    }

    // The width the user gives the preview pane survives hiding it and the next start; a
    // stored width too wide for the window leaves the list a third.
    void previewWidthIsRemembered() {
        DialogHarness h;
        h.RememberMedium(TwoAreas());
        h.Open();
        auto* splitter = qobject_cast<QSplitter*>(h.dlg->preview()->parentWidget());
        QVERIFY(splitter);
        const int room = splitter->width() - splitter->handleWidth();
        splitter->setSizes({room - 210, 210});
        QCOMPARE(h.dlg->preview()->width(), 210);
        auto* show = qobject_cast<QCheckBox*>(h.Item(IDC_SHOW_PREVIEW));
        show->setChecked(false);
        splitter->setSizes({room, 0});
        show->setChecked(true);
        QTRY_COMPARE(h.dlg->preview()->width(), 210);
        h.dlg.reset();
        QCOMPARE(CProfile::Get(settings::kPreviewWidth), 210);

        h.Open();
        QCOMPARE(h.dlg->preview()->width(), 210);
        h.dlg.reset();
        CProfile::Set(settings::kPreviewWidth, 100000);
        h.Open();
        splitter = qobject_cast<QSplitter*>(h.dlg->preview()->parentWidget());
        QVERIFY(h.dlg->preview()->width() > 0);
        QVERIFY2(splitter->sizes().at(0) >= room / 3,
                 qPrintable(QString::number(splitter->sizes().at(0))));
    }

    // A folder dropped anywhere on the window is loaded as a typed one; a file dropped
    // outside the list does nothing.
    void droppedFolderLoadsAsTyped() {
        DialogHarness h;
        h.WriteMedium(TwoAreas());
        h.Open();
        QCOMPARE(h.Rows(), 0);
        const QString medium = QString::fromStdString(h.Medium()).chopped(1);
        const std::string photo = h.Outside("a.jpg");

        QVERIFY(!Drop(h.dlg.get(), {QString::fromStdString(photo)}, OverFolderLabel(h)));
        QCOMPARE(h.dlg->session().folderPath(), std::string());
        QVERIFY(Drop(h.dlg.get(), {medium}, OverFolderLabel(h)));
        QCOMPARE(h.dlg->session().folderPath(), h.Medium());
        QCOMPARE(h.Text(IDC_FOLDER), QString::fromStdString(h.Medium()));
        QCOMPARE(h.Rows(), 3);
        // As typed: the same folder again does not reload (the added row stays).
        h.dlg->session().AddDeliverable(photo, 1, {}, "a.jpg");
        QVERIFY(Drop(h.dlg.get(), {medium + "/"}, OverList(h)));
        QCOMPARE(h.dlg->session().GetDeliverableCount(), 4);
    }

    // Files dropped on the list join the selected area as chosen files do; a folder among
    // them is skipped; the add-files folder follows the first file taken.
    void droppedFilesAreAddedAsChosenFiles() {
        DialogHarness h;
        h.RememberMedium(TwoAreas());
        h.Open();
        h.Select({2});  // area 2
        const std::string a = h.Outside("a.jpg");
        const std::string b = h.Outside("b.pdf");
        const QString folder = QString::fromStdString(h.temp / "photos");
        QVERIFY(Drop(h.dlg.get(), {folder, QString::fromStdString(a), QString::fromStdString(b)},
                     OverList(h)));
        QCOMPARE(h.Rows(), 5);
        QCOMPARE(h.Cell(3, CDeliverableModel::kSubtitle), QString("a.jpg"));
        QCOMPARE(h.Cell(4, CDeliverableModel::kSubtitle), QString("b.pdf"));
        QCOMPARE(h.dlg->session().GetDeliverable(3).areaNo, 2);
        QCOMPARE(h.dlg->session().GetDeliverable(4).areaNo, 2);
        QCOMPARE(h.Names().mid(3), QStringList({"TF2H1003.JPG", "TF2H1002.PDF"}));
        QCOMPARE(h.dlg->addFilesFolder(), folder + "/");
        QVERIFY(CMessageBoxes::TakeAsked().empty());
    }

    // While deliverables cannot be added, a drop on the list adds nothing and says why.
    void dropWhileRegistrationIsDisabledSaysWhy_data() {
        QTest::addColumn<QString>("surveyEdition");
        QTest::addColumn<bool>("withMedium");
        QTest::addColumn<QString>("message");
        QTest::newRow("not the cadastral guideline")
            << "都市201604-01" << true
            << "地籍調査の要領ではないため、成果の追加・削除はできません。";
        QTest::newRow("unsupported medium")
            << "地籍201504-01" << true << "非対応の納品媒体「地籍201504-01」です。";
        QTest::newRow("no medium")
            << "" << false << "成果ファイルを追加できる納品媒体フォルダが読み込まれていません。";
    }
    void dropWhileRegistrationIsDisabledSaysWhy() {
        QFETCH(QString, surveyEdition);
        QFETCH(bool, withMedium);
        QFETCH(QString, message);
        DialogHarness h;
        MediumContents m = TwoAreas();
        m.surveyEdition = surveyEdition.toStdString();
        if (withMedium) h.RememberMedium(m);
        h.Open();
        const int rows = h.Rows();
        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);
        QVERIFY(Drop(h.dlg.get(), {QString::fromStdString(h.Outside("a.jpg"))}, OverList(h)));
        QCOMPARE(h.Rows(), rows);
        const auto asked = CMessageBoxes::TakeAsked();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(QString::fromStdString(asked[0].text), message);
        QCOMPARE(asked[0].icon, MsgIcon::Warning);
    }

    // A mark toggles on a click, press and release on the same row's state icon; a drag
    // that ends there does not toggle it.
    void markTogglesOnAClickNotOnADrag_data() {
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<bool>("pressOnIcon");
        QTest::addColumn<int>("releaseRow");
        QTest::addColumn<QString>("marks");
        QTest::newRow("click on the icon") << 1 << true << 1 << "101";
        QTest::newRow("drag from another row's text") << 0 << false << 1 << "111";
        QTest::newRow("drag from another row's icon") << 0 << true << 1 << "111";
        QTest::newRow("press on the text, release on its icon") << 1 << false << 1 << "111";
    }
    void markTogglesOnAClickNotOnADrag() {
        QFETCH(int, pressRow);
        QFETCH(bool, pressOnIcon);
        QFETCH(int, releaseRow);
        QFETCH(QString, marks);
        DialogHarness h;
        h.RememberMedium(TwoAreas());
        h.Open();
        QCOMPARE(h.Marks(), QString("111"));
        QWidget* viewport = h.List()->viewport();
        const QRect icon = h.List()->StateIconArea(pressRow);
        const QRect cell = h.List()->visualRect(h.dlg->model()->index(pressRow, 0));
        const QPoint from = pressOnIcon
                                ? icon.center()
                                : QPoint((icon.right() + cell.right()) / 2, icon.center().y());
        const QPoint to = h.List()->StateIconArea(releaseRow).center();
        SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        if (from != to) {
            SendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
        }
        SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCOMPARE(h.Marks(), marks);
    }

    // The wheel over the area box moves the selected rows only when the box has the focus.
    void areaBoxTakesTheWheelOnlyWithTheFocus() {
        DialogHarness h;
        h.RememberMedium(TwoAreas());
        h.Open();
        h.Select({0, 1});
        auto* combo = qobject_cast<QComboBox*>(h.Item(IDC_AREA));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->hasFocus());
        Wheel(combo, -120);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->hasFocus());
        QCOMPARE(h.dlg->session().GetDeliverable(1).areaNo, 1);

        combo->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(combo->hasFocus());
        Wheel(combo, -120);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(h.dlg->session().GetDeliverable(0).areaNo, 2);
        QCOMPARE(h.dlg->session().GetDeliverable(1).areaNo, 2);
    }

    // Loading happens under the wait cursor, which is gone afterwards.
    void mediumLoadsUnderTheWaitCursor() {
        DialogHarness h;
        h.RememberMedium(TwoAreas());
        FaultyFileSystem fs;
        int underWait = 0;
        fs.beforeEach = [&](long, FsOp, const std::string&) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::WaitCursor) ++underWait;
        };
        h.Open(fs);
        QCOMPARE(h.Rows(), 3);
        QVERIFY(underWait > 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        fs.beforeEach = nullptr;
    }

    // An application window to the window manager, with minimise and maximise buttons, in
    // the middle of the screen when no placement is remembered.
    void windowIsAnApplicationWindowCentredAtFirst() {
        DialogHarness h;
        h.Open();
        QCOMPARE(h.dlg->windowType(), Qt::Window);
        const Qt::WindowFlags flags = h.dlg->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        const QRect screen = h.dlg->screen()->availableGeometry();
        const QRect window = h.dlg->frameGeometry();
        QVERIFY(screen.contains(window));
        QVERIFY2((window.center() - screen.center()).manhattanLength() <= 6,
                 qPrintable(QString("%1,%2").arg(window.center().x()).arg(window.center().y())));
    }

    // The window as the metadata shows it: a small medium, a photograph in the preview.
    void screenshotWithAPhotoInThePreview() {
        DialogHarness h;
        MediumContents m;
        m.areas = {{1, "", 3, "JPG"}, {2, "", 2, "JPG"}, {3, "", 1, "PDF"}};
        h.RememberMedium(m);
        WriteFile(PhotoPath(h.Medium(), m.areas[0], 2),
                  Encoded(MarkerPhoto(), "JPG").toStdString());
        h.Open();
        h.dlg->resize(1248, 702);
        h.Select({1});
        QTRY_VERIFY(!h.dlg->preview()->pending());
        QVERIFY2(!h.dlg->preview()->image().isNull(), qPrintable(h.dlg->preview()->reason()));
        const QImage shot = h.dlg->grab().toImage();
        QCOMPARE(shot.size(), QSize(1248, 702));
        QVERIFY(QDir().mkpath(ORVO_SCREENSHOT_DIR));
        QVERIFY(shot.save(ORVO_SCREENSHOT_DIR "/main-window.png"));
    }

private:
    // A photograph of a survey marker as a surveyor takes one: sky, ground, the concrete post
    // with its cross, a board with the marker's number.
    static QImage MarkerPhoto() {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 520);
        sky.setColorAt(0, QColor(120, 170, 225));
        sky.setColorAt(1, QColor(205, 225, 240));
        p.fillRect(0, 0, 1600, 520, sky);
        p.setBrush(QColor(70, 110, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(-200, 380, 900, 260));
        p.drawEllipse(QRect(900, 400, 1000, 240));
        QLinearGradient ground(0, 500, 0, 1200);
        ground.setColorAt(0, QColor(150, 125, 90));
        ground.setColorAt(1, QColor(110, 88, 60));
        p.fillRect(0, 500, 1600, 700, ground);
        p.setBrush(QColor(95, 140, 70));
        for (int i = 0; i < 40; ++i)
            p.drawEllipse(QPointF(40 * i + (i * 37) % 23, 520 + (i * 53) % 60), 30, 10);
        // The post, seen slightly from above.
        p.setBrush(QColor(200, 198, 190));
        p.drawPolygon(QPolygon({{680, 560}, {920, 560}, {960, 640}, {640, 640}}));
        p.setBrush(QColor(172, 170, 160));
        p.drawRect(640, 640, 320, 330);
        p.setPen(QPen(QColor(60, 60, 60), 8));
        p.drawLine(760, 600, 840, 600);
        p.drawLine(800, 575, 800, 625);
        // The board held beside it.
        p.setPen(QPen(QColor(40, 40, 40), 4));
        p.setBrush(QColor(30, 70, 45));
        p.drawRect(1040, 700, 380, 260);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(44);
        p.setFont(font);
        p.drawText(QRect(1040, 700, 380, 260), Qt::AlignCenter,
                   QString::fromUtf8("地籍調査\n細部図根点\nNo. 1-2"));
        return image;
    }
};

QTEST_MAIN(MainDialogDesktopTest)
#include "MainDialogDesktopTest.moc"
