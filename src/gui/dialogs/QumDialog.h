// CQumDialog: the library's modal dialog, built from a dialog template.
//
// Over a plain QDialog it adds:
//  - controls created from the template, positioned in pixels from dialog units under the
//    font that the dialog font rules choose (so the font choice scales the whole dialog);
//    each control is named "ctl_<id>" ("static_<row>" for id -1) and found by GetDlgItem;
//    static and icon controls are labels that show their text as plain text, never as markup;
//  - a size control (CreateSizControl) that anchors controls, draws the size grip, limits the
//    tracking size and stores the placement, saved at OK, Cancel or destruction;
//  - monitor fitting when shown: the window is moved, size unchanged, into the work area of
//    its nearest monitor when it fits there;
//  - Enter moves the focus to the next control (Shift+Enter to the previous one) instead of
//    closing the dialog; on a push button Enter clicks it (the click is posted). Controls
//    that take Enter themselves (multi-line text) keep it;
//  - an edit box selects all its text whenever it gains the focus;
//  - overridable focus notifications of the controls.
//
// Lifecycle: construct (template, font, controls) → derived constructor creates the size
// control → DoModal/show → OnInitDialog once, before the first show → running → done()
// saves the placement and deletes the size control.
#pragma once

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

#include "gui/dialogs/DialogFont.h"
#include "gui/dialogs/DialogTemplate.h"
#include "gui/dialogs/QumSizControl.h"

namespace orvo {

class CQumDialog : public QDialog {
    Q_OBJECT

public:
    // Loads the template from a resource or file path and chooses the font with the
    // machine's environment (QtFontEnvironment).
    explicit CQumDialog(const QString& templatePath, QWidget* parent = nullptr);
    // Builds from a given template under a given font environment.
    CQumDialog(const DialogTemplate& tmpl, QWidget* parent, FontEnvironment fonts);
    ~CQumDialog() override;

    // False when the template could not be loaded; the dialog then has no controls and
    // DoModal returns -1.
    bool HasTemplate() const { return m_dlgTemplate.has_value(); }
    const QString& TemplateError() const { return m_templateError; }
    const DialogTemplate* Template() const { return m_dlgTemplate ? &*m_dlgTemplate : nullptr; }
    const FontChoice& ChosenFont() const { return m_fontChoice; }
    DialogBaseUnits BaseUnits() const { return m_baseUnits; }
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    int DoModal();

    QWidget* GetDlgItem(int id) const;
    // The id of `widget` or of the nearest ancestor control of this dialog; -1 if none.
    int GetDlgCtrlID(const QWidget* widget) const;
    // Puts `replacement` (parented to this dialog) in place of the template control `id`:
    // same geometry, id, name, enabled state and tab position; the old control is deleted.
    // Call before the size control is attached. False (replacement untouched) for an
    // unknown id.
    bool ReplaceDlgItem(int id, QWidget* replacement);

    CQumSizControl* SizControl() const { return m_pSizControl.get(); }
    virtual CQumSizControl* CreateSizControl(const QString& section);
    virtual void SetMaxTrackSize(int cx, int cy);
    // Attaches the size control, registers the template's anchored controls in template
    // order and restores the stored placement; before any dialog of the library has stored
    // one, the window starts in the middle of its screen. Nothing without a size control.
    void AttachTemplateLayout();
    // Moves the window to the stored placement when usable, else restores a maximized one.
    void RestorePlacement();

    // Focus notifications of controls. The "Code" pair covers buttons, edits, combo boxes
    // and list boxes; the plain pair every control with an id.
    virtual void OnChildSetFocusCode(int id);
    virtual void OnChildKillFocusCode(int id);
    virtual void OnChildSetFocus(int id);
    virtual void OnChildKillFocus(int id);

    void setVisible(bool visible) override;
    void done(int result) override;

    // Whether Enter is left to this control (multi-line text editing, or a widget that sets
    // the property "wantsReturn").
    static bool WantsAllKeys(const QWidget* widget);

protected:
    // Runs once before the dialog is first shown. Derived dialogs call the base first.
    virtual bool OnInitDialog();
    // Key handling for the dialog's controls; returns true when the event is consumed.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build(QWidget* parent);
    void CreateControls();
    void FitToMonitor();
    // Puts the window in the middle of its screen's work area.
    void CentreOnScreen();
    void SaveAndDeleteSizControl();
    void OnFocusChanged(QWidget* old, QWidget* now);
    bool HandleEnter(QWidget* focus, bool shift);

    std::optional<DialogTemplate> m_dlgTemplate;
    QString m_templateError;
    FontEnvironment m_fonts;
    FontChoice m_fontChoice;
    DialogBaseUnits m_baseUnits;
    std::unique_ptr<CQumSizControl> m_pSizControl;
    std::map<int, QPointer<QWidget>> m_controls;
    bool m_bInitDone = false;
    QMetaObject::Connection m_focusConnection;
};

}  // namespace orvo
