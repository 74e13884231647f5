// The window with 20,000 marker photographs listed (100 areas of 200): one click on the state
// icon of an area's first row toggles its mark, the names of the 199 rows after it shift by
// one serial, and the list is repainted. Run on the offscreen platform.
#include <QtTest>

#include "BenchMedia.h"
#include "DialogHarness.h"

using namespace orvo;
using namespace orvo::test;

class ListToggleBench : public QObject {
    Q_OBJECT

private slots:
    void toggleOneMarkAndRepaint() {
        DialogHarness h;
        std::string error;
        QVERIFY2(
            WriteMedium(bench::SyntheticMediumSpec(100, bench::kPhotosPerArea), h.Medium(), &error),
            error.c_str());
        CProfileData().SetFolderPath(QString::fromStdString(h.Medium()));
        h.Open();
        QCOMPARE(h.Rows(), 100 * bench::kPhotosPerArea);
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
