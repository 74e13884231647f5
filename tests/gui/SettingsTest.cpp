/*
 * Stores settings through CProfile and CProfileData, then checks both the values read back and the
 * raw text of the INI file behind them. Tests that touch the profile first create a
 * test::TestProfile, which points QSettings at a fresh temporary folder, so no value carries over
 * from one test to the next. The column width tests cover the parser alone, then the path from one
 * list header through the stored text to another header.
 */
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

#include "TestProfile.h"
#include "core/fileops/Prompt.h"
#include "gui/app/ProfileData.h"
#include "gui/app/Settings.h"
#include "gui/dialogs/AppName.h"

using namespace orvo;

class SettingsTest : public QObject {
    Q_OBJECT

private:
    // Returns an empty string when the file cannot be opened, so the checks for expected text then
    // fail.
    static QString ProfileText() {
        QFile f(CProfile::FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void storesUnderOrganisationAndApplicationName() {
        // Declared before data, so the redirect is in place before profile code runs and the
        // folder outlives data.
        test::TestProfile profile;
        CProfileData data;
        data.SetFolderPath("/media/disc/");
        const QString expected =
            profile.Folder() + "/Tessvik/CommonTool/" + QString::fromUtf8(kAppName) + ".ini";
        QCOMPARE(CProfile::FileName(), expected);
        QVERIFY(QFile::exists(expected));
    }

    void firstRunReadsDefaults() {
        test::TestProfile profile;
        CProfileData data;
        QCOMPARE(data.GetFolderPath(), QString());
        QCOMPARE(data.GetSelectFilePath(), QString());
        // A default of 1 shows that a missing key does not simply read as zero.
        QCOMPARE(CProfile::Get(settings::kUseMeiryoFont), 1);
        QCOMPARE(CProfile::Get(settings::kScaleDialogFont), 0);
        QCOMPARE(CProfile::Get(settings::kPlaceLeft, "OrvoImageConverterDlg"), 0);
    }

    void roundTripKeepsSectionsKeysAndTypes() {
        test::TestProfile profile;
        CProfileData data;
        data.SetFolderPath("/data/媒体/");
        data.SetSelectFilePath("/photos/");
        CProfile::Set(settings::kPlaceLeft, -1200, "OrvoImageConverterDlg");
        CProfile::Set(settings::kCornerPos, 2);
        // Written as text and read back below as an integer. The default is 1, so the 0 can only
        // come from the file.
        CProfile::SetString("Qum/QumPriv", "_QumMeiryoFont", "0");

        QCOMPARE(data.GetFolderPath(), QString("/data/媒体/"));
        QCOMPARE(data.GetSelectFilePath(), QString("/photos/"));
        QCOMPARE(CProfile::Get(settings::kPlaceLeft, "OrvoImageConverterDlg"), -1200);
        QCOMPARE(CProfile::Get(settings::kCornerPos), 2);
        QCOMPARE(CProfile::Get(settings::kUseMeiryoFont), 0);

        const QString text = ProfileText();
        QVERIFY2(text.contains("[Study]"), qPrintable(text));
        QVERIFY(text.contains("FolderPath=/data/媒体/"));
        QVERIFY(text.contains("SelectFilePath=/photos/"));
        QVERIFY(text.contains("[OrvoImageConverterDlg]\nLEFT=-1200\n"));
        // Nested sections: Qum/SizControl holds the shared corner.
        QVERIFY(text.contains("[Qum]"));
        // QSettings writes a slash inside a key as a backslash, so only the first part of the path
        // becomes the section.
        QVERIFY(text.contains("SizControl\\_SizControl_POS=2"));
        // QSettings uses @Variant for values without a plain text form; these must stay readable
        // text.
        QVERIFY(!text.contains("@Variant"));
    }

    void nonNumericIntegerReadsDefault() {
        test::TestProfile profile;
        CProfile::SetString("Qum/QumPriv", "_QumMeiryoFont", "yes");
        QCOMPARE(CProfile::Get(settings::kUseMeiryoFont), 1);
    }

    // Qt Test pairs this table with parseColumnWidths by name and runs that once per row.
    void parseColumnWidths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<int>>("widths");
        QTest::newRow("stored form")
            << "120,80,120,250,200," << std::vector<int>{120, 80, 120, 250, 200};
        QTest::newRow("empty segment") << "100,,50" << std::vector<int>{100, 0, 50};
        QTest::newRow("no comma") << "100" << std::vector<int>{100};
        QTest::newRow("empty") << "" << std::vector<int>{};
        // " 30" gives 30 and "+40" gives 40, while " x" and "-5" both give 0. The trailing comma
        // adds no further width.
        QTest::newRow("blanks and sign") << " 30,+40, x,-5," << std::vector<int>{30, 40, 0, 0};
        // 65636 is 65536 + 100, so 100 remains.
        QTest::newRow("low 16 bits") << "65636," << std::vector<int>{100};
        QTest::newRow("huge") << "99999999999999999999," << std::vector<int>{0xffff};
    }
    void parseColumnWidths() {
        QFETCH(QString, text);
        QFETCH(std::vector<int>, widths);
        QCOMPARE(ParseColumnWidths(text), widths);
    }

    void columnWidthsRoundTripThroughAList() {
        test::TestProfile profile;
        QTreeWidget list;
        list.setColumnCount(5);
        // A stretched last section would take its size from the view, and the 200 expected of
        // column 4 could not be relied on.
        list.header()->setStretchLastSection(false);
        const int initial[] = {120, 80, 120, 250, 200};
        for (int c = 0; c < 5; ++c) list.header()->resizeSection(c, initial[c]);
        list.header()->resizeSection(3, 300);

        CProfileData data;
        data.SaveListColumnWidth(list.header());
        QCOMPARE(CProfile::Get(settings::kListColumnWidth), QString("120,80,120,300,200,"));

        QTreeWidget next;
        next.setColumnCount(5);
        next.header()->setStretchLastSection(false);
        // Column 3 starts at 250 here, so the 300 checked below must come from the stored text.
        for (int c = 0; c < 5; ++c) next.header()->resizeSection(c, initial[c]);
        data.LoadListColumnWidth(next.header());
        QCOMPARE(next.header()->sectionSize(3), 300);
        QCOMPARE(next.header()->sectionSize(4), 200);

        // A short text leaves the remaining columns alone; extra widths are ignored.
        CProfile::Set(settings::kListColumnWidth, "90");
        data.LoadListColumnWidth(next.header());
        QCOMPARE(next.header()->sectionSize(0), 90);
        QCOMPARE(next.header()->sectionSize(1), 80);
        CProfile::Set(settings::kListColumnWidth, "41,42,43,44,45,46,47,");
        data.LoadListColumnWidth(next.header());
        QCOMPARE(next.header()->sectionSize(4), 45);
    }
};

// The class is declared in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
