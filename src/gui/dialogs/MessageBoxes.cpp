/*
 * Puts a message to the user in a modal box and turns the pressed button into a MsgAnswer. When an
 * answer is queued, Ask takes it instead, records the question and shows nothing. The queue and
 * the record are static, so they are shared by every CMessageBoxes object and last until they are
 * emptied.
 */
#include "gui/dialogs/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <deque>

#include "gui/dialogs/AppName.h"

namespace orvo {
namespace {

// A function-local static is built on first use, so it is ready whatever order the program's files
// are initialised in.
std::deque<MsgAnswer>& Answers() {
    static std::deque<MsgAnswer> answers;
    return answers;
}

std::vector<CMessageBoxes::Asked>& AskedTexts() {
    static std::vector<CMessageBoxes::Asked> asked;
    return asked;
}

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
    }
    // With no default label above, a compiler that checks switches can report an enumerator added
    // without a case.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return QMessageBox::Ok;
        case MsgButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The answer of a box closed without a button (Esc, close box): the negative choice.
MsgAnswer Negative(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        default:
            return MsgAnswer::Cancel;
    }
}

}  // namespace

MsgAnswer CMessageBoxes::Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    if (!Answers().empty()) {
        const MsgAnswer answer = Answers().front();
        // The queued answer is not matched against the buttons: a queued Retry is returned even
        // for a YesNo question.
        Answers().pop_front();
        AskedTexts().push_back({text, icon, buttons});
        return answer;
    }
    QMessageBox box(ToQt(icon), QString::fromUtf8(kAppName), QString::fromStdString(text),
                    ToQt(buttons), owner_);
    // Messages quote names and text read from a medium; markup in them stays as typed.
    box.setTextFormat(Qt::PlainText);
    // A question asked during a long operation must not show the wait cursor.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // Qt stacks override cursors, so this push needs exactly one restore. The flag is read before
    // the box opens; an unpaired restore would remove the caller's wait cursor.
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int chosen = box.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    // exec returns the standard button's value. Any other result goes by the button set: No for
    // YesNo, Cancel for RetryCancel.
    switch (chosen) {
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Retry:
            return MsgAnswer::Retry;
        default:
            return Negative(buttons);
    }
}

void CMessageBoxes::QueueAnswer(MsgAnswer answer) {
    Answers().push_back(answer);
}

void CMessageBoxes::ClearAnswers() {
    Answers().clear();
    AskedTexts().clear();
}

std::vector<CMessageBoxes::Asked> CMessageBoxes::TakeAsked() {
    std::vector<Asked> taken;
    // The swap hands over the record, oldest first, and leaves it empty, so the next call returns
    // only later questions.
    taken.swap(AskedTexts());
    return taken;
}

}  // namespace orvo
