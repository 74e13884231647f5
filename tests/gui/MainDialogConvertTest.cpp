// The convert command of the main dialog on real media: confirmation, checks, conversion,
// and what happens to the dialog afterwards.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>

#include "Cp932.h"
#include "DialogHarness.h"
#include "FaultyFileSystem.h"
#include "TreeSnapshot.h"
#include "core/operations/LoadedMediumCheck.h"
#include "gui/app/CheckFindingsDialog.h"
#include "gui/app/Settings.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// Area 1 with TF1H1001.PDF and TF1H1002.PDF.
MediumContents TwoPhotos() {
    MediumContents m;
    m.areas = {{.areaNo = 1, .name = "第一地区", .photos = 2}};
    return m;
}

// Runs the built orvo-convert to its end; its exit status (-1 when it did not end normally).
int RunOrvoConvert(const QStringList& arguments) {
#ifdef ORVO_CONVERT_PATH
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(ORVO_CONVERT_PATH), arguments);
    if (!program.waitForFinished(60000)) return -1;
    qInfo().noquote() << program.readAll();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
#else
    (void)arguments;
    return -1;
#endif
}

// The texts in the order asked, for comparing a whole run of boxes at once.
QStringList AskedTexts() {
    QStringList texts;
    for (const CMessageBoxes::Asked& a : CMessageBoxes::TakeAsked())
        texts << QString::fromStdString(a.text);
    return texts;
}

const char* kConfirm = "納品媒体フォルダの変換を行います。";

// What a findings dialog opened by `trigger` showed: its errors.
struct ShownFindings {
    bool shown = false;
    QStringList errors;  // "code file" of each error
};

// Runs `trigger`, which is expected to block in a modal findings dialog, and reads that dialog
// from inside. The timer is set first and fires in the dialog's own event loop; its callback
// collects the errors and closes the dialog, which lets `trigger` return.
ShownFindings CaptureFindings(const std::function<void()>& trigger) {
    // Shared with the callback: if `trigger` opens no dialog, the timer may fire only after this
    // function has returned, when a local variable would be gone.
    auto seen = std::make_shared<ShownFindings>();
    QTimer::singleShot(0, [seen] {
        auto* dialog = qobject_cast<CCheckFindingsDialog*>(QApplication::activeModalWidget());
        // No findings dialog is open, so `shown` stays false. The timer fires once only; an event
        // loop that runs before the dialog opens would use it up, and nothing would then close the
        // dialog.
        if (!dialog) return;
        seen->shown = true;
        const QAbstractItemModel* rows = dialog->view()->model();
        for (int r = 0; r < rows->rowCount(); ++r) {
            // Warnings are passed over, so tests can list the exact errors without naming each
            // warning of the fixture.
            if (rows->index(r, CCheckFindingsDialog::kSeverity).data().toString() != "エラー")
                continue;
            seen->errors << rows->index(r, CCheckFindingsDialog::kCode).data().toString() + " " +
                                rows->index(r, CCheckFindingsDialog::kFile).data().toString();
        }
        // Ends the modal loop. Without it the click in `trigger` would never return.
        dialog->reject();
    });
    trigger();
    return *seen;
}

}  // namespace

// Needed for the QList<MsgAnswer> column and its QFETCH.
Q_DECLARE_METATYPE(orvo::MsgAnswer)

class MainDialogConvertTest : public QObject {
    Q_OBJECT

private slots:
    void cancellingTheConfirmationChangesNothing() {
        DialogHarness h;
        h.RememberMedium(TwoPhotos());
        COrvoImageConverterDlg& dlg = h.Open();
        const std::string survey = ReadFile(h.Medium() + "SURVEY/SURVEY.XML");
        // Unmarks the first photo, so that a conversion would have a file to remove and the checks
        // below have something to catch.
        h.Click(0, ClickAt::StateIcon);
        CMessageBoxes::QueueAnswer(MsgAnswer::Cancel);
        QTest::mouseClick(h.Item(1), Qt::LeftButton);
        const auto asked = CMessageBoxes::TakeAsked();
        // Exactly one box: after Cancel neither the deletion question nor a result follows.
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].text, std::string(kConfirm));
        QCOMPARE(asked[0].icon, MsgIcon::Information);
        QCOMPARE(asked[0].buttons, MsgButtons::OkCancel);
        QVERIFY(dlg.isVisible());
        QCOMPARE(ReadFile(h.Medium() + "SURVEY/SURVEY.XML"), survey);
        QVERIFY(Exists(h.Medium() + RecordFolderOf(1) + "/TF1H1001.PDF"));
        // A conversion renames TIND_D01.DTD to this name, so its absence shows that the renaming
        // never began.
        QVERIFY(!Exists(h.Medium() + "TIND_D04.DTD"));
    }

    // Each failure shows its message and leaves the dialog open, without the wait cursor.
    void failedConversionKeepsTheDialogOpen_data() {
        // Selects the fault set up in the test body: 0 the medium cannot be opened for writing, 1
        // an added file disappears, 2 the DTD cannot be renamed.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QStringList>("texts");  // "" : any text (a Retry/Cancel question)
        QTest::addColumn<QList<MsgAnswer>>("answers");
        const MsgAnswer ok = MsgAnswer::Ok;
        const MsgAnswer cancel = MsgAnswer::Cancel;
        // One answer for each expected box, in the same order as the texts.
        QTest::newRow("medium not writable")
            << 0 << QStringList{kConfirm, "納品媒体フォルダへ書き込むことができません。"}
            << QList<MsgAnswer>{ok, ok};
        QTest::newRow("added file gone, Cancel")
            << 1 << QStringList{kConfirm, "", "変換をキャンセルしました。"}
            << QList<MsgAnswer>{ok, cancel, ok};
        QTest::newRow("DTD rename fails, Cancel")
            << 2
            << QStringList{kConfirm, "",
                           "ファイル名の変更に失敗しました。[TIND_D01.DTD]>[TIND_D04.DTD]",
                           "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。"}
            << QList<MsgAnswer>{ok, cancel, ok, ok};
    }
    void failedConversionKeepsTheDialogOpen() {
        QFETCH(int, failure);
        QFETCH(QStringList, texts);
        QFETCH(QList<MsgAnswer>, answers);
        DialogHarness h;
        h.RememberMedium(TwoPhotos());
        FaultyFileSystem fs;
        // Opened before any fault is set, so the medium loads normally and only the conversion
        // meets the failure.
        COrvoImageConverterDlg& dlg = h.Open(fs);
        QCOMPARE(h.Rows(), 2);
        const std::string survey = ReadFile(h.Medium() + "SURVEY/SURVEY.XML");

        for (MsgAnswer answer : answers) CMessageBoxes::QueueAnswer(answer);
        if (failure == 0) {
            fs.Fail(FsOp::OpenFile, EROFS, h.Medium(), 0, -1);
        } else if (failure == 1) {
            // Added while it exists and deleted before the conversion, so the list holds a row
            // whose source can no longer be read.
            const std::string photo = h.Outside("gone.pdf");
            COpenFileDialogs::QueueAnswer(QStringList{QString::fromStdString(photo)});
            QTest::mouseClick(h.Item(1013), Qt::LeftButton);
            QCOMPARE(h.Rows(), 3);
            QVERIFY(std::remove(photo.c_str()) == 0);
        } else {
            fs.Fail(FsOp::RenameNoReplace, EIO, "TIND_D01.DTD", 0, -1);
        }
        QTest::mouseClick(h.Item(1), Qt::LeftButton);

        QStringList asked = AskedTexts();
        // Compared first: a mismatch ends the test here, before the loop could index past the end
        // of `asked`.
        QCOMPARE(asked.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            if (!texts[i].isEmpty()) QCOMPARE(asked[i], texts[i]);
        QVERIFY(dlg.isVisible());
        // The wait cursor is an application-wide override; one left behind would stay after the
        // failure.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Stopped before the first change, or every change undone.
        QCOMPARE(ReadFile(h.Medium() + "SURVEY/SURVEY.XML"), survey);
        // A journal left here would make the next load treat the medium as interrupted and restore
        // it again.
        QVERIFY(!Exists(h.Medium() + ".orvo-journal"));
    }

    // A medium left with the journal of a killed conversion is put back when the window loads
    // it, and the user is told.
    void interruptedConversionIsPutBackOnLoad() {
        DialogHarness h;
        h.RememberMedium(TwoPhotos());
        const std::string photo = RecordFolderOf(1) + "/TF1H1001.PDF";
        const std::string bytes = ReadFile(h.Medium() + photo);
        MakeFolders(h.Medium() + ".orvo-journal/kept");
        // A journal written by hand: a header, then one K entry with two strings, each preceded by
        // its length in bytes. The first is the photo's path; the second, "1:0", is the one-byte
        // name "0" under kept/, where the file is moved next.
        WriteFile(h.Medium() + ".orvo-journal/log",
                  "ORVO-JOURNAL 1\nK" + std::to_string(photo.size()) + ":" + photo + "1:0\n");
        QVERIFY(std::rename((h.Medium() + photo).c_str(),
                            (h.Medium() + ".orvo-journal/kept/0").c_str()) == 0);

        // Queued before the window opens, because the restore and its message belong to loading
        // the medium.
        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);
        h.Open();
        QCOMPARE(
            AskedTexts(),
            QStringList{
                "前回の変換が中断されていたため、納品媒体フォルダを変換前の状態に戻しました。"});
        QCOMPARE(ReadFile(h.Medium() + photo), bytes);
        QVERIFY(!Exists(h.Medium() + ".orvo-journal"));
        // Both photos are listed, so the list was read after the file had been put back.
        QCOMPARE(h.Rows(), 2);
    }

    // The window loaded photos A, B, C; orvo-convert then unregisters row 1 and adds N, so
    // that B, C and N hold serials 1 to 3. 変換 in the window refuses before any change,
    // naming what changed, and loads the medium again: it neither deletes TF1H1002.PDF (now
    // C) for the row the user unmarked nor writes its old list over SURV_TSK.XML.
    void mediumChangedSinceLoadingIsNotConverted_data() {
        QTest::addColumn<int>("unmarkedRow");  // -1: no edit in the window
        QTest::newRow("row 2 unmarked") << 1;
        QTest::newRow("no edit") << -1;
    }
    void mediumChangedSinceLoadingIsNotConverted() {
        QFETCH(int, unmarkedRow);
#ifndef ORVO_CONVERT_PATH
        QSKIP("built without orvo-convert");
#endif
        DialogHarness h;
        MediumContents three;
        three.areas = {{.areaNo = 1, .name = "第一地区", .photos = 3}};
        h.RememberMedium(three);
        COrvoImageConverterDlg& dlg = h.Open();
        QCOMPARE(h.Rows(), 3);

        const std::string added = h.Outside("new.pdf");
        QCOMPARE(RunOrvoConvert({"convert", QString::fromStdString(h.Medium()), "--unmark", "1",
                                 "--add", QString::fromStdString("1:" + added), "--yes"}),
                 0);
        const std::string record = h.Medium() + RecordFolderOf(1) + "/";
        QCOMPARE(ReadFile(record + "TF1H1002.PDF"), PhotoContent(three.areas[0], 3));
        QCOMPARE(ReadFile(record + "TF1H1003.PDF"), std::string("photo new.pdf"));
        const Tree written = SnapshotTree(h.Medium());

        if (unmarkedRow >= 0) h.Click(unmarkedRow, ClickAt::StateIcon);
        // The answers of a conversion that goes ahead: OK, delete the unmarked file, done, no
        // check. The refusal takes the first two.
        for (MsgAnswer answer : {MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::No})
            CMessageBoxes::QueueAnswer(answer);
        QTest::mouseClick(h.Item(1), Qt::LeftButton);

        QCOMPARE(QString::fromStdString(TreeDiff(written, SnapshotTree(h.Medium()))), QString());
        QVERIFY(
            FromCp932(ReadFile(h.Medium() + "SURVEY/TISEKI/SURV_TSK.XML")).find("TF1H1003.PDF") !=
            std::string::npos);
        const auto asked = CMessageBoxes::TakeAsked();
        std::string texts;
        for (const CMessageBoxes::Asked& a : asked) texts += "[" + a.text + "]";
        QVERIFY2(asked.size() == 2, texts.c_str());
        QCOMPARE(asked[0].text, std::string(kConfirm));
        QVERIFY2(asked[1].text.starts_with(kMediumChangedSinceLoad), asked[1].text.c_str());
        QVERIFY2(asked[1].text.find("・SURVEY/TISEKI/SURV_TSK.XML\n") != std::string::npos,
                 asked[1].text.c_str());
        QCOMPARE(asked[1].icon, MsgIcon::Error);

        // The medium as orvo-convert left it: converted, B, C and N registered.
        QVERIFY(dlg.isVisible());
        QCOMPARE(h.Rows(), 3);
        QCOMPARE(h.Marks(), QString("111"));
        QCOMPARE(dlg.session().GetDeliverable(2).sourcePath, record + "TF1H1003.PDF");
        QCOMPARE(dlg.session().GetSurveyEdition(), std::string("地籍201704-01"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A conversion killed after the window loaded the medium is put back under the lock at
    // 変換; the medium is then what the window loaded, and the conversion goes ahead.
    void interruptedConversionIsPutBackBeforeConverting() {
        DialogHarness h;
        h.RememberMedium(TwoPhotos());
        COrvoImageConverterDlg& dlg = h.Open();
        const std::string photo = RecordFolderOf(1) + "/TF1H1001.PDF";
        MakeFolders(h.Medium() + ".orvo-journal/kept");
        WriteFile(h.Medium() + ".orvo-journal/log",
                  "ORVO-JOURNAL 1\nK" + std::to_string(photo.size()) + ":" + photo + "1:0\n");
        QVERIFY(std::rename((h.Medium() + photo).c_str(),
                            (h.Medium() + ".orvo-journal/kept/0").c_str()) == 0);

        for (MsgAnswer answer : {MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::No})
            CMessageBoxes::QueueAnswer(answer);
        QTest::mouseClick(h.Item(1), Qt::LeftButton);

        QCOMPARE(AskedTexts(),
                 QStringList({kConfirm,
                              "前回の変換が中断されていたため、納品媒体フォルダを変換前の状態に戻し"
                              "ました。",
                              "変換は正常に終了しました。", "変換した納品媒体を検査しますか？"}));
        QVERIFY(!Exists(h.Medium() + ".orvo-journal"));
        QCOMPARE(ReadFile(h.Medium() + photo), PhotoContent(TwoPhotos().areas[0], 1));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void successfulConversionClosesTheDialog_data() {
        QTest::addColumn<bool>("check");
        QTest::newRow("check declined") << false;
        QTest::newRow("check run") << true;
    }

    // A successful run converts the medium, registers and unregisters files, reports once,
    // offers to check the converted medium and closes the dialog with OK, writing the
    // settings. The check of the medium it has just converted finds no error.
    void successfulConversionClosesTheDialog() {
        QFETCH(bool, check);
        DialogHarness h;
        h.RememberMedium(TwoPhotos());
        COrvoImageConverterDlg& dlg = h.Open();
        const std::string added = h.Outside("追加写真.pdf");
        COpenFileDialogs::QueueAnswer(QStringList{QString::fromStdString(added)});
        QTest::mouseClick(h.Item(1013), Qt::LeftButton);
        // Row 0 is unmarked after the new file has been added, and the registered names are then
        // given out afresh.
        h.Click(0, ClickAt::StateIcon);  // TF1H1001.PDF leaves the medium
        // The unmarked row loses its name and the others move up: the old TF1H1002.PDF becomes
        // TF1H1001.PDF, and the added file at the end takes TF1H1002.PDF.
        QCOMPARE(h.Names(), QStringList({"", "TF1H1001.PDF", "TF1H1002.PDF"}));

        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);   // confirmation
        CMessageBoxes::QueueAnswer(MsgAnswer::Yes);  // deletion of the unmarked file
        CMessageBoxes::QueueAnswer(MsgAnswer::Ok);   // done
        CMessageBoxes::QueueAnswer(check ? MsgAnswer::Yes : MsgAnswer::No);  // check it?
        // With the check declined no dialog opens, and the timer finds nothing to read.
        const ShownFindings findings =
            CaptureFindings([&] { QTest::mouseClick(h.Item(1), Qt::LeftButton); });

        const QStringList asked = AskedTexts();
        // asked[1], the deletion question, is counted but its wording is left open.
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.first(), QString(kConfirm));
        QCOMPARE(asked[2], QString("変換は正常に終了しました。"));
        QCOMPARE(asked[3], QString("変換した納品媒体を検査しますか？"));
        QCOMPARE(findings.shown, check);
        if (check) {
            // The fixture lacks SURVEY.XML's DTD and lists a record of another kind without
            // its folder; nothing the conversion did is an error.
            QCOMPARE(findings.errors, QStringList({"dtd-missing SURVEY/SURVEY.XML",
                                                   "record-folder-missing "
                                                   "SURVEY/TISEKI/SURV_TSK.XML"}));
        }
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(QApplication::overrideCursor() == nullptr);

        const std::string record = h.Medium() + RecordFolderOf(1) + "/";
        // The old second photo now has the first name: the deleted file made room, and the content
        // shows that the file was really renamed.
        QCOMPARE(ReadFile(record + "TF1H1001.PDF"), PhotoContent(TwoPhotos().areas[0], 2));
        QCOMPARE(ReadFile(record + "TF1H1002.PDF"), std::string("photo 追加写真.pdf"));
        QVERIFY(Exists(h.Medium() + "TIND_D04.DTD"));
        // Decoded first, since the file is CP932 and the literal is UTF-8. The fixture's edition
        // has become 地籍201704-01.
        QVERIFY(FromCp932(ReadFile(h.Medium() + "SURVEY/SURVEY.XML")).find("地籍201704-01") !=
                std::string::npos);
        const std::string tsk = FromCp932(ReadFile(h.Medium() + "SURVEY/TISEKI/SURV_TSK.XML"));
        QVERIFY(tsk.find("追加写真.pdf") != std::string::npos);
        QCOMPARE(CProfile::Get(settings::kFolderPath), QString::fromStdString(h.Medium()));
    }

    // 検査 checks the loaded medium without changing it and lists what it found; without a
    // medium there is nothing to check.
    void checkButtonListsFindings() {
        DialogHarness h;
        // Nothing was remembered in this profile, so the window opens without a medium.
        COrvoImageConverterDlg& empty = h.Open();
        QVERIFY(!h.Item(1031)->isEnabled());
        empty.reject();

        DialogHarness m;
        m.RememberMedium(TwoPhotos());
        const std::string gone = m.Medium() + RecordFolderOf(1) + "/TF1H1002.PDF";
        m.Open();
        // Deleted after loading: the list still holds the photo, so the finding shows that the
        // check looks at the disk.
        QVERIFY(std::remove(gone.c_str()) == 0);
        QVERIFY(m.Item(1031)->isEnabled());
        const std::string survey = ReadFile(m.Medium() + "SURVEY/SURVEY.XML");
        const ShownFindings findings =
            CaptureFindings([&] { QTest::mouseClick(m.Item(1031), Qt::LeftButton); });
        QVERIFY(findings.shown);
        // Only this error is required, as the fixture has others of its own. It is reported
        // against the file that lists the photo, not against the missing photo.
        QVERIFY2(findings.errors.contains("listed-file-missing SURVEY/TISEKI/SURV_TSK.XML"),
                 qPrintable(findings.errors.join(", ")));
        QCOMPARE(ReadFile(m.Medium() + "SURVEY/SURVEY.XML"), survey);
        // The findings dialog is the only answer; no message box comes before or after it.
        QVERIFY(AskedTexts().isEmpty());
    }
};

// The test needs a QApplication, because it shows real windows and reads the active modal one.
QTEST_MAIN(MainDialogConvertTest)
#include "MainDialogConvertTest.moc"
