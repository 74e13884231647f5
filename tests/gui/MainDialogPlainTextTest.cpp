// Text read from a medium is shown by the main dialog as typed: markup in editions, area
// names, file names and subtitles is never interpreted, in labels, list cells, the area
// combo box, the subtitle box or message boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "DialogHarness.h"
#include "ManagementXml.h"
#include "gui/dialogs/AppName.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// The labels of the window that would interpret markup.
QStringList RichLabels(const QWidget& window) {
    QStringList names;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->textFormat() != Qt::PlainText) names << label->objectName();
    return names;
}

// Opens the window on no medium, then browses to `h`'s medium. Fails before the medium's text
// reaches any label when a label would interpret it (an image source is read as it is laid
// out).
void OpenOnNoMediumThenBrowse(DialogHarness& h) {
    COrvoImageConverterDlg& dlg = h.Open();
    QVERIFY(!dlg.findChildren<QLabel*>().isEmpty());
    QCOMPARE(RichLabels(dlg), QStringList());
    CFolderDialogs::QueueAnswer(QString::fromStdString(h.Medium()));
    QTest::mouseClick(h.Item(IDC_BROWSE), Qt::LeftButton);
    QCOMPARE(h.Text(IDC_FOLDER), QString::fromStdString(h.Medium()));
}

// Area 1 holding one photograph `fileName` with `subtitle`; the editions and the area name
// hold `indexEdition` and `areaName`.
void WriteOnePhotoMedium(DialogHarness& h, const std::string& indexEdition,
                         const std::string& areaName, const std::string& fileName,
                         const std::string& subtitle) {
    MediumContents m;
    m.indexEdition = indexEdition;
    m.areas = {{.areaNo = 1, .name = areaName, .photoNames = {fileName}}};
    h.WriteMedium(m);
    const std::string record =
        RecordXml({.sub = "F1PROC_1", .files = {{fileName, subtitle}}, .software = m.softwareName});
    WriteFile(h.Medium() + "SURVEY/TISEKI/SURV_TSK.XML", TskDocument(record));
}

// The kinds of markup: `text` may hold any character, `fileName` is text of the same kind as
// a file name can hold it (no "/").
void AddMarkupRows() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("tags") << "<b>太字</b><br><font color=red>赤</font>"
                          << "<b>太字<b><u>x.PDF";
    QTest::newRow("image") << "<img src=\"/dev/zero\" width=4000 height=4000>"
                           << "<img src=zero width=4000 height=4000>.PDF";
    QTest::newRow("entities") << "&amp;lt;b&amp;gt; &lt;i&gt; &#60;p&#62; &nbsp;"
                              << "&amp;lt;&#60;i&#62;&nbsp;.PDF";
    QTest::newRow("document") << "<qt>見出し<h1>x</h1></qt>"
                              << "<!DOCTYPE html><qt>x.PDF";
}

// Answers every message box shown while it lives with Cancel (Ok when there is none) and
// records its text and text format.
class BoxRecorder {
public:
    struct Box {
        QString text;
        Qt::TextFormat format;
    };

    BoxRecorder() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            boxes_.push_back({box->text(), box->textFormat()});
            QAbstractButton* cancel = box->button(QMessageBox::Cancel);
            (cancel ? cancel : box->button(QMessageBox::Ok))->click();
        });
        timer_.start();
    }

    const std::vector<Box>& boxes() const { return boxes_; }

private:
    QTimer timer_;
    std::vector<Box> boxes_;
};

}  // namespace

class MainDialogPlainTextTest : public QObject {
    Q_OBJECT

private slots:
    // The edition of SURVEY.XML (INDEX_D.XML's as well) in the state line of an unsupported
    // medium; every label of the window is plain text.
    void editionShownAsTyped_data() { AddMarkupRows(); }
    void editionShownAsTyped() {
        QFETCH(QString, text);
        DialogHarness h;
        MediumContents m;
        m.indexEdition = text.toStdString();
        m.surveyEdition = text.toStdString();
        m.areas = {{.areaNo = 1, .name = "第一地区", .photos = 1}};
        h.WriteMedium(m);
        OpenOnNoMediumThenBrowse(h);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(h.Text(IDC_GUIDELINE_STATE), "＞非対応の納品媒体「" + text + "」です。");
        QCOMPARE(h.Text(IDC_REGISTRATION_STATE), QString());
        QCOMPARE(RichLabels(*h.dlg), QStringList());
        QCOMPARE(h.dlg->windowTitle(), QString::fromUtf8(kAppName));
    }

    // Area names in the combo box; file names, subtitles and folders in the list cells; the
    // subtitle of the selected row in its box. No tooltip carries the text as markup.
    void namesAndSubtitlesShownAsTyped_data() { AddMarkupRows(); }
    void namesAndSubtitlesShownAsTyped() {
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        DialogHarness h;
        WriteOnePhotoMedium(h, text.toStdString(), text.toStdString(), fileName.toStdString(),
                            text.toStdString());
        OpenOnNoMediumThenBrowse(h);
        if (QTest::currentTestFailed()) return;

        auto* combo = qobject_cast<QComboBox*>(h.Item(IDC_AREA));
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), "1 : " + text);
        QCOMPARE(h.Rows(), 1);
        QCOMPARE(h.Cell(0, CDeliverableModel::kSourceName), fileName);
        QCOMPARE(h.Cell(0, CDeliverableModel::kRegisteredName), QString("TF1H1001.PDF"));
        QCOMPARE(h.Cell(0, CDeliverableModel::kSubtitle), text);
        QCOMPARE(h.Cell(0, CDeliverableModel::kFolder),
                 QString::fromStdString(h.Medium() + RecordFolderOf(1) + "/"));
        h.Select({0});
        QCOMPARE(h.Text(IDC_SUBTITLE), text);
        QCOMPARE(h.Text(IDC_AREA), "1 : " + text);

        for (const QWidget* w : h.dlg->findChildren<QWidget*>()) {
            QVERIFY2(!w->toolTip().contains(text) && !w->toolTip().contains(fileName),
                     qPrintable(w->objectName()));
        }
        for (int c = 0; c < CDeliverableModel::kColumnCount; ++c) {
            const QString tip = h.dlg->model()->index(0, c).data(Qt::ToolTipRole).toString();
            QVERIFY2(!tip.contains(text) && !tip.contains(fileName), qPrintable(tip));
        }
        QCOMPARE(RichLabels(*h.dlg), QStringList());
    }

    // A photograph gone from the medium by the time of conversion is named, as typed, in a
    // plain text message box.
    void messageBoxShowsFileNameAsTyped_data() { AddMarkupRows(); }
    void messageBoxShowsFileNameAsTyped() {
        QFETCH(QString, fileName);
        DialogHarness h;
        WriteOnePhotoMedium(h, "土木200805-01", "第一地区", fileName.toStdString(), "副題");
        CProfileData().SetFolderPath(QString::fromStdString(h.Medium()));
        h.Open();
        QCOMPARE(h.Cell(0, CDeliverableModel::kSourceName), fileName);
        const std::string photo = h.Medium() + RecordFolderOf(1) + "/" + fileName.toStdString();
        QCOMPARE(std::remove(photo.c_str()), 0);

        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);  // the confirmation
        BoxRecorder recorder;
        QTest::mouseClick(h.Item(IDC_CONVERT), Qt::LeftButton);
        QVERIFY(!recorder.boxes().empty());
        bool named = false;
        for (const BoxRecorder::Box& box : recorder.boxes()) {
            QCOMPARE(box.format, Qt::PlainText);
            named = named || box.text.contains("/" + fileName);
        }
        QVERIFY(named);
        QVERIFY(h.dlg->isVisible());
    }
};

QTEST_MAIN(MainDialogPlainTextTest)
#include "MainDialogPlainTextTest.moc"
