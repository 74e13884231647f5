// The window with 20,000 marker photographs listed (100 areas of 200): one click on the state
// icon of an area's first row toggles its mark, the names of the 199 rows after it shift by
// one serial, and the list is repainted; with the photo preview beside the list shown and
// hidden. Run on the offscreen platform.
#include <QtTest>

#include "BenchMedia.h"
#include "DialogHarness.h"
#include "gui/app/Settings.h"
#include "gui/preview/PhotoPreview.h"

using namespace orvo;
using namespace orvo::test;

class ListToggleBench : public QObject {
    Q_OBJECT

private slots:
    void toggleOneMarkAndRepaint_data() {
        QTest::addColumn<bool>("previewShown");
        QTest::newRow("preview shown") << true;
        QTest::newRow("preview hidden") << false;
    }
    void toggleOneMarkAndRepaint() {
        QFETCH(bool, previewShown);
        DialogHarness h;
        CProfile::Set(settings::kPreviewVisible, previewShown ? 1 : 0);
        std::string error;
        QVERIFY2(WriteMedium(bench::SyntheticMediumContents(100, bench::kPhotosPerArea), h.Medium(),
                             &error),
                 error.c_str());
        CProfileData().SetFolderPath(QString::fromStdString(h.Medium()));
        h.Open();
        QCOMPARE(h.Rows(), 100 * bench::kPhotosPerArea);
        QCOMPARE(h.dlg->preview()->isVisible(), previewShown);
        const QString second = h.Cell(1, CDeliverableModel::kRegisteredName);

        QBENCHMARK {
            h.Click(0, ClickAt::StateIcon);
            h.List()->viewport()->repaint();
        }
        // Whatever the number of clicks, the second row keeps its name exactly while the first
        // row is marked.
        h.Click(0, ClickAt::StateIcon);
        const bool marked = h.dlg->session().GetDeliverable(0).toRegister;
        QCOMPARE(h.Cell(1, CDeliverableModel::kRegisteredName) == second, marked);
    }
};

QTEST_MAIN(ListToggleBench)
#include "ListToggleBench.moc"
