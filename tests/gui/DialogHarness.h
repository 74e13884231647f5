// The main dialog under test: the profile redirected to a temporary folder, fixture media
// (FixtureMedia.h) written to a temporary folder, the real window shown on the offscreen
// platform, and helpers that drive it the way a user does (clicks, keys, typed text).
#pragma once

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "FixtureMedia.h"
#include "TempFolder.h"
#include "TestProfile.h"
#include "gui/app/DeliverableListView.h"
#include "gui/app/DeliverableModel.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/app/ProfileData.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/OpenFiles.h"
#include "gui/dialogs/SelectFolder.h"

namespace orvo::test {

enum class ClickAt { StateIcon, Text };

class DialogHarness {
public:
    DialogHarness() {
        CMessageBoxes::ClearAnswers();
        COpenFileDialogs::ClearAnswers();
        CFolderDialogs::ClearAnswers();
    }
    ~DialogHarness() {
        dlg.reset();
        CMessageBoxes::ClearAnswers();
        COpenFileDialogs::ClearAnswers();
        CFolderDialogs::ClearAnswers();
    }

    // The medium folder of this test ("…/medium/").
    std::string Medium() const { return temp / "medium/"; }
    // Writes a medium into Medium().
    void WriteMedium(const MediumContents& m) const {
        std::string error;
        const bool written = orvo::test::WriteMedium(m, Medium(), &error);
        QVERIFY2(written, error.c_str());
    }
    // Writes a medium and remembers it as the last folder, so the dialog opens on it.
    void RememberMedium(const MediumContents& m) {
        WriteMedium(m);
        CProfileData().SetFolderPath(QString::fromStdString(Medium()));
    }
    // A file outside the medium, to be added.
    std::string Outside(const std::string& name) const {
        MakeFolders(temp / "photos");
        const std::string path = temp / ("photos/" + name);
        WriteFile(path, "photo " + name);
        return path;
    }

    // The work folder given to the dialog, as the application prepares one.
    std::string WorkFolder() const { return temp / "work/"; }

    COrvoImageConverterDlg& Open(IFileSystem& fs = RealFileSystem()) {
        MakeFolders(WorkFolder());
        dlg = std::make_unique<COrvoImageConverterDlg>(WorkFolder(), fs);
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("dialog not exposed");
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get())) qWarning("dialog not active");
        return *dlg;
    }

    QWidget* Item(int id) const { return dlg->GetDlgItem(id); }
    QString Text(int id) const {
        if (auto* label = qobject_cast<QLabel*>(Item(id))) return label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(Item(id))) return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(Item(id))) return combo->currentText();
        return {};
    }
    CDeliverableListView* List() const { return dlg->list(); }
    int Rows() const { return dlg->model()->rowCount(); }
    QString Cell(int row, int column) const {
        return dlg->model()->index(row, column).data().toString();
    }
    // Column 2 of every row.
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Rows(); ++r) names << Cell(r, CDeliverableModel::kRegisteredName);
        return names;
    }
    // The marks as "1"/"0", row by row.
    QString Marks() const {
        QString marks;
        for (int r = 0; r < Rows(); ++r)
            marks += dlg->session().GetDeliverable(r).toRegister ? '1' : '0';
        return marks;
    }

    void Click(int row, ClickAt at, Qt::KeyboardModifiers mods = {}) {
        CDeliverableListView* view = List();
        // The text of column 0: always in view, whatever the width of the list.
        const QRect icon = view->StateIconArea(row);
        const QRect cell = view->visualRect(dlg->model()->index(row, 0));
        const QPoint point = at == ClickAt::StateIcon
                                 ? icon.center()
                                 : QPoint((icon.right() + cell.right()) / 2, cell.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, point);
    }
    // Selects exactly these rows with clicks on their text (Ctrl for the further ones).
    void Select(std::initializer_list<int> rows) {
        bool first = true;
        for (int row : rows) {
            Click(row, ClickAt::Text, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    // Types `text` into the focused line edit as an input method commit (how Japanese text
    // arrives), replacing its content.
    static void TypeCommitted(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
    }

    TestProfile profile;
    TempFolder temp;
    std::unique_ptr<COrvoImageConverterDlg> dlg;
};

}  // namespace orvo::test
