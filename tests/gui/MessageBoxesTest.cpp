/*
 * Checks both ways CMessageBoxes can answer a question. With an answer queued, Ask returns it and
 * the question can be taken afterwards for inspection. With none queued, Ask shows a real
 * QMessageBox and blocks until it is closed, so a timer started beforehand has to find the box,
 * copy what it shows and click a button.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "gui/dialogs/AppName.h"
#include "gui/dialogs/MessageBoxes.h"

using namespace orvo;

namespace {

// Clicks the button of `role` on the message box once it is shown; records what it showed.
struct BoxAnswer {
    QString caption, text;
    // The starting values differ from what realBox expects, so a box that was never recorded
    // cannot pass.
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};
// Must be called before Ask, whose modal loop then runs the timer. The box must offer `button`,
// and `seen` has to outlive the timer because the lambda holds a reference to it.
void AnswerBoxWith(QMessageBox::StandardButton button, BoxAnswer& seen) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the click, so that a later tick cannot answer another box.
            timer->stop();
            timer->deleteLater();
            // Copied before the click, which closes the box.
            seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(),
                    int(box->standardButtons())};
            box->button(button)->click();
        }
    });
    timer->start();
}

}  // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void queuedAnswersAreRecorded() {
        CMessageBoxes prompt;
        CMessageBoxes::QueueAnswer(MsgAnswer::Cancel);
        QCOMPARE(prompt.Ask("納品媒体フォルダの変換を行います。", MsgIcon::Information,
                            MsgButtons::OkCancel),
                 MsgAnswer::Cancel);
        const auto asked = CMessageBoxes::TakeAsked();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].text, std::string("納品媒体フォルダの変換を行います。"));
        QCOMPARE(asked[0].buttons, MsgButtons::OkCancel);
    }

    // The enums travel as int, which QTest can store and print without further declarations. Each
    // row clicks a button from its own set; qtButtons is that whole set combined as flags.
    void realBox_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("qtButtons");
        QTest::newRow("retry") << int(MsgButtons::RetryCancel) << int(QMessageBox::Retry)
                               << int(MsgAnswer::Retry)
                               << int(QMessageBox::Retry | QMessageBox::Cancel);
        QTest::newRow("no") << int(MsgButtons::YesNo) << int(QMessageBox::No) << int(MsgAnswer::No)
                            << int(QMessageBox::Yes | QMessageBox::No);
        QTest::newRow("ok") << int(MsgButtons::Ok) << int(QMessageBox::Ok) << int(MsgAnswer::Ok)
                            << int(QMessageBox::Ok);
    }
    void realBox() {
        QFETCH(int, buttons);
        QFETCH(int, click);
        QFETCH(int, answer);
        QFETCH(int, qtButtons);
        BoxAnswer seen;
        AnswerBoxWith(QMessageBox::StandardButton(click), seen);
        CMessageBoxes prompt;
        QCOMPARE(int(prompt.Ask("text", MsgIcon::Error, MsgButtons(buttons))), answer);
        QCOMPARE(seen.caption, QString::fromUtf8(kAppName));
        QCOMPARE(seen.text, QString("text"));
        QCOMPARE(seen.format, Qt::PlainText);  // messages quote text read from media
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, qtButtons);
    }
};

// Supplies main with a QApplication, which the real boxes need.
QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
