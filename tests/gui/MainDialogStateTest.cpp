// The main dialog's media state, folder choice and settings, on real media in temporary
// folders.
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QtTest>
#include <cerrno>

#include "DialogHarness.h"
#include "ErrnoText.h"
#include "FaultyFileSystem.h"
#include "gui/app/Settings.h"
#include "gui/dialogs/AppName.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// These controls must share one enabled state: stateLinesAndEnabledControls expects each of them
// on exactly when the row's registrationEnabled is true. Among them are 1013, which opens the file
// choice, 1019, the area combo box, and 1012, which holds the list. The conversion button, id 1,
// is left out because it follows a rule of its own.
const int kRegistrationControls[] = {1013, 1024, 1025, 1012, 1016, 1018, 1019, 1017, 1002};

// The gap between TF1H1001 and TF1H1004 makes renumbering visible, and area 10 beside area 2 shows
// how the combo box sorts. The two list rows the tests expect are the two photographs named in
// area 1.
MediumContents CadastralWithAreas() {
    MediumContents m;
    m.areas = {{.areaNo = 1, .name = "①第一地区～", .photoNames = {"TF1H1001.PDF", "TF1H1004.PDF"}},
               {.areaNo = 2, .name = "第二地区"},
               {.areaNo = 10, .name = "第十地区"}};
    return m;
}

}  // namespace

// Lets a MediumContents travel in a QVariant, which is how QTest columns and QFETCH carry it. The
// macro has to stand at global scope, so it cannot move into the namespace above.
Q_DECLARE_METATYPE(orvo::test::MediumContents)

class MainDialogStateTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show that conversion and registration are decided separately: a medium can be
    // convertible while its registration controls are off, and only the unsupported and the
    // missing medium turn off both.
    void stateLinesAndEnabledControls_data() {
        QTest::addColumn<bool>("hasMedium");
        QTest::addColumn<MediumContents>("medium");
        QTest::addColumn<QString>("guideline");
        QTest::addColumn<QString>("registration");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<bool>("registrationEnabled");

        const QString convertible =
            "＞納品媒体の状態は「地籍201604-01」です。「地籍201704-01」への変換を行います。";
        QTest::newRow("cadastral with areas")
            << true << CadastralWithAreas() << convertible
            << "＞測量標の設置状況写真の成果の追加・削除が可能です。" << true << true;
        MediumContents noDetail;
        noDetail.areas = {{.areaNo = 1, .name = "第一地区", .detailSurvey = false}};
        QTest::newRow("cadastral without detail survey areas")
            << true << noDetail << convertible
            << "＞地籍調査の要領ですが、細部図根測量の成果が登録されていないため、成果の追加・削除"
               "はできません。"
            << true << false;
        // Being converted already does not disable the conversion button. Registration is off here
        // because the edition is not a cadastral one, although the area itself is like those of
        // other rows.
        MediumContents urban;
        urban.surveyEdition = "都市201704-01";
        urban.areas = {{.areaNo = 1, .name = "第一地区"}};
        QTest::newRow("urban, already converted")
            << true << urban << "＞納品媒体は既に「都市201704-01」に変換されています。"
            << "＞地籍調査の要領ではないため、成果の追加・削除はできません。" << true << false;
        MediumContents unsupported;
        unsupported.surveyEdition = "地籍201504-01";
        unsupported.areas = {{.areaNo = 1, .name = "第一地区"}};
        QTest::newRow("unsupported")
            << true << unsupported << "＞非対応の納品媒体「地籍201504-01」です。" << QString()
            << false << false;
        // The medium column is only a filler here, since it is read into a medium on disk only
        // when hasMedium is true.
        QTest::newRow("no medium")
            << false << MediumContents{} << QString() << QString() << false << false;
    }
    void stateLinesAndEnabledControls() {
        QFETCH(bool, hasMedium);
        QFETCH(MediumContents, medium);
        DialogHarness h;
        if (hasMedium) {
            h.RememberMedium(medium);
        } else {
            // The folder must exist and be remembered, so that the empty state lines come from
            // finding no medium in it and not from having no folder at all. Both steps precede
            // Open, which loads the remembered folder.
            MakeFolders(h.Medium());  // an empty folder
            CProfileData().SetFolderPath(QString::fromStdString(h.Medium()));
        }
        h.Open();
        QCOMPARE(h.Text(1000), QString::fromStdString(h.Medium()));
        QTEST(h.Text(1014), "guideline");
        QTEST(h.Text(1020), "registration");
        QTEST(h.Item(1)->isEnabled(), "convert");
        QFETCH(bool, registrationEnabled);
        // The id is passed as the failure message, because the loop would otherwise not tell which
        // control had the wrong state.
        for (int id : kRegistrationControls)
            QVERIFY2(h.Item(id)->isEnabled() == registrationEnabled,
                     qPrintable(QString::number(id)));
    }

    // The loaded medium: areas in combo order, registered photos renumbered, the legends'
    // icons; the screenshot is kept for a person to look at.
    void loadedMediumAndScreenshot() {
        DialogHarness h;
        h.RememberMedium(CadastralWithAreas());
        COrvoImageConverterDlg& dlg = h.Open();
        auto* combo = qobject_cast<QComboBox*>(h.Item(1019));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // The order is that of the area numbers as text: "10" comes before "2" because '1' sorts
        // before '2'.
        QCOMPARE(items, QStringList({"1 : ①第一地区～", "10 : 第十地区", "2 : 第二地区"}));
        QCOMPARE(combo->currentIndex(), 0);
        // Registered names are numbered without gaps, so TF1H1004.PDF is listed as TF1H1002.PDF
        // while its source name stays as it is on the medium.
        QCOMPARE(h.Names(), QStringList({"TF1H1001.PDF", "TF1H1002.PDF"}));
        QCOMPARE(h.Cell(1, CDeliverableModel::kSourceName), QString("TF1H1004.PDF"));
        QCOMPARE(h.Cell(1, CDeliverableModel::kAreaNo), QString("1"));
        QCOMPARE(h.Cell(1, CDeliverableModel::kSubtitle), QString("①測量標1-2～"));
        QCOMPARE(h.Cell(1, CDeliverableModel::kFolder),
                 QString::fromStdString(h.Medium() + RecordFolderOf(1) + "/"));
        QCOMPARE(dlg.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("測量区域No"));
        QCOMPARE(dlg.model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignCenter);
        QVERIFY(!dlg.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        for (int id : {1022, 1023}) QVERIFY(!qobject_cast<QLabel*>(h.Item(id))->pixmap().isNull());
        QCOMPARE(h.Item(1012)->objectName(), QString("ctl_1012"));
        // Item 1012 is a container around the list, so disabling it disables the list as well.
        QVERIFY(h.Item(1012)->isAncestorOf(dlg.list()));
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8(kAppName));

        // Marks has one digit for each row, 1 for marked. Both rows start marked, so a click on
        // the icon of row 1 turns "11" into "10".
        h.Click(1, ClickAt::StateIcon);  // one unmarked row in the picture
        QCOMPARE(h.Marks(), QString("10"));
        // QPixmap::save does not create folders. mkpath also succeeds when the folder is already
        // there, so repeated runs pass.
        QVERIFY(QDir().mkpath(ORVO_SCREENSHOT_DIR));
        const QString file = QString(ORVO_SCREENSHOT_DIR) + "/main-dialog.png";
        QVERIFY(dlg.grab().save(file));
    }

    // Typing: one trailing "/" appended; the same folder with more slashes does not reload.
    // Browsing to the loaded folder reloads it.
    void folderTypedAndBrowsed() {
        DialogHarness h;
        h.WriteMedium(CadastralWithAreas());
        COrvoImageConverterDlg& dlg = h.Open();
        auto* edit = qobject_cast<QLineEdit*>(h.Item(1000));
        // WriteMedium puts the medium on disk without remembering its folder, so the dialog starts
        // empty and the rows seen later come from the typed path.
        QCOMPARE(h.Rows(), 0);

        std::string typed = h.Medium();
        // Medium() ends in "/". Dropping it gives the form a user would type, and the edit is
        // expected to put it back.
        typed.pop_back();
        edit->setFocus();
        edit->setText(QString::fromStdString(typed));
        // Setting the text alone does not commit it. The dialog takes the path when the edit loses
        // focus, so focus has to move to another control.
        h.Item(1001)->setFocus();
        QCOMPARE(h.Text(1000), QString::fromStdString(h.Medium()));
        QCOMPARE(h.Rows(), 2);

        // The unmarked row serves as a probe: a reload marks both rows again, so "01" means the
        // list was kept and "11" that it was read anew.
        h.Click(0, ClickAt::StateIcon);
        QCOMPARE(h.Marks(), QString("01"));
        edit->setFocus();
        edit->setText(QString::fromStdString(h.Medium() + "//"));
        h.Item(1001)->setFocus();
        QCOMPARE(h.Marks(), QString("01"));  // not reloaded

        // The answer has to be queued before the click, because the folder choice is made while
        // the click is being handled.
        CFolderDialogs::QueueAnswer(QString::fromStdString(typed));
        QTest::mouseClick(h.Item(1001), Qt::LeftButton);
        QCOMPARE(h.Marks(), QString("11"));  // reloaded: the edit is gone
        const auto requests = CFolderDialogs::TakeRequests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].prompt,
                 QString("INDEX_D.XMLを格納しているフォルダを選択して下さい。"));
        // The choice starts in the loaded folder, given without its trailing "/".
        QCOMPARE(requests[0].initialFolder, QString::fromStdString(typed));
        QVERIFY(requests[0].root.isEmpty());

        // A cancelled choice changes nothing.
        h.Click(0, ClickAt::StateIcon);
        CFolderDialogs::QueueAnswer(std::nullopt);
        QTest::mouseClick(h.Item(1001), Qt::LeftButton);
        QCOMPARE(h.Marks(), QString("01"));
        QCOMPARE(dlg.session().folderPath(), h.Medium());
    }

    // A record folder that cannot even be looked into is named in a warning when the medium
    // loads, and the conversion then refuses before its first change.
    void unreadableRecordFolderIsNamed() {
        DialogHarness h;
        h.WriteMedium(CadastralWithAreas());
        test::FaultyFileSystem fs;
        // Listing the folder and examining what lies below it both fail, so there is no second way
        // to learn its contents.
        fs.Fail(test::FsOp::ListFolder, EACCES, "F1PROC_1", 0, -1);
        fs.Fail(test::FsOp::Lstat, EACCES, "F1PROC_1/", 0, -1);
        // No folder is remembered, so nothing is loaded yet and the warning can only come from the
        // browse below.
        h.Open(fs);
        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);
        CFolderDialogs::QueueAnswer(QString::fromStdString(h.Medium()));
        QTest::mouseClick(h.Item(1001), Qt::LeftButton);
        const auto asked = CMessageBoxes::TakeAsked();
        QCOMPARE(asked.size(), size_t(1));
        // The warning gives the folder relative to the medium in brackets, then the system's error
        // text on a line of its own.
        QCOMPARE(QString::fromStdString(asked[0].text),
                 QString::fromStdString("記録フォルダを読み込めませんでした。[SURVEY/TISEKI/WORK/"
                                        "F1PROC_1/]\n" +
                                        test::SysText(EACCES)));
        QVERIFY(asked[0].icon == MsgIcon::Warning);
        QCOMPARE(h.Rows(), 0);
    }

    // Closing writes the folder, the add-files folder and the widths; the next start shows
    // them again.
    void closingWritesSettingsAndStartRestoresThem() {
        DialogHarness h;
        h.RememberMedium(CadastralWithAreas());
        // Stored before Open, because the dialog reads the add-files folder when it starts.
        CProfileData().SetSelectFilePath("/old/photos/");
        {
            COrvoImageConverterDlg& dlg = h.Open();
            QCOMPARE(dlg.addFilesFolder(), QString("/old/photos/"));
            // The file lies in the photos folder beside the medium. Choosing it makes that folder
            // the new add-files folder, which replaces /old/photos/ in the settings on closing.
            const std::string photo = h.Outside("new.pdf");
            COpenFileDialogs::QueueAnswer(QStringList{QString::fromStdString(photo)});
            QTest::mouseClick(h.Item(1013), Qt::LeftButton);
            QCOMPARE(COpenFileDialogs::TakeRequests().at(0).initialFolder, QString("/old/photos/"));
            dlg.list()->horizontalHeader()->resizeSection(3, 300);
            QTest::mouseClick(h.Item(2), Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
        }
        QCOMPARE(CProfile::Get(settings::kFolderPath), QString::fromStdString(h.Medium()));
        QCOMPARE(CProfile::Get(settings::kSelectFilePath),
                 QString::fromStdString(h.temp / "photos/"));
        // Every width is followed by a comma, the last one too. Only column 3 differs from the
        // defaults, 300 in place of 250.
        QCOMPARE(CProfile::Get(settings::kListColumnWidth), QString("120,80,120,300,200,"));

        COrvoImageConverterDlg& again = h.Open();
        QCOMPARE(again.list()->columnWidth(3), 300);
        QCOMPARE(h.Rows(), 2);  // the medium was loaded; the added row was never converted
        QCOMPARE(again.addFilesFolder(), QString::fromStdString(h.temp / "photos/"));
    }

    // Stored widths replace the defaults 120, 80, 120, 250, 200 from the left, and columns without
    // a segment keep theirs. An empty segment counts as 0, so "100,,50" gives 100, 0, 50 and then
    // 250, 200. Text after the last comma still counts, and segments beyond the fifth are ignored.
    void storedColumnWidths_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("first run") << QString() << QList<int>{120, 80, 120, 250, 200};
        QTest::newRow("empty segment") << "100,,50" << QList<int>{100, 0, 50, 250, 200};
        QTest::newRow("no comma") << "100" << QList<int>{100, 80, 120, 250, 200};
        QTest::newRow("extra segments") << "1,2,3,4,5,6,7," << QList<int>{1, 2, 3, 4, 5};
    }
    void storedColumnWidths() {
        QFETCH(QString, stored);
        QFETCH(QList<int>, widths);
        DialogHarness h;
        // A null string stands for a first run, in which the setting is left unwritten.
        if (!stored.isNull()) CProfile::Set(settings::kListColumnWidth, stored);
        COrvoImageConverterDlg& dlg = h.Open();
        QList<int> shown;
        for (int c = 0; c < 5; ++c) shown << dlg.list()->columnWidth(c);
        QCOMPARE(shown, widths);
        // With no remembered folder the path stays empty and conversion is off, whatever widths
        // were stored.
        QCOMPARE(h.Text(1000), QString());
        QVERIFY(!h.Item(1)->isEnabled());
    }
};

QTEST_MAIN(MainDialogStateTest)
#include "MainDialogStateTest.moc"
