/*
 * Builds a dialog from its template and steers it from first show to close. Construction picks the
 * font, derives the base units from it and creates one widget per control, with those that have an
 * id kept in a map. A size control is optional: it is created first, then attached to the finished
 * controls, and deleting it when the dialog ends saves the placement. An application-wide event
 * filter and the focusChanged signal feed the Enter key handling and the focus hooks.
 */
#include "gui/dialogs/QumDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <climits>

#include "gui/app/Settings.h"
#include "gui/dialogs/QtFontEnvironment.h"

namespace orvo {
namespace {

// These dynamic properties lead from a widget back to its control: CreateControls sets them,
// ReplaceDlgItem copies them, and the focus handling reads them.
constexpr const char* kIdProperty = "ctlId";
constexpr const char* kKindProperty = "ctlKind";

// Controls whose focus changes the platform reports as command notifications.
bool HasFocusCodes(const QString& kind) {
    return kind == "button" || kind == "edit" || kind == "combo";
}

}  // namespace

// A template that fails to load does not stop construction. The dialog exists without controls,
// m_templateError says why, and DoModal refuses to run it.
CQumDialog::CQumDialog(const QString& templatePath, QWidget* parent)
    : QDialog(parent), m_fonts(QtFontEnvironment()) {
    TemplateLoad load = LoadDialogTemplate(templatePath);
    m_dlgTemplate = std::move(load.tmpl);
    m_templateError = load.error;
    Build(parent);
}

CQumDialog::CQumDialog(const DialogTemplate& tmpl, QWidget* parent, FontEnvironment fonts)
    : QDialog(parent), m_dlgTemplate(tmpl), m_fonts(std::move(fonts)) {
    Build(parent);
}

CQumDialog::~CQumDialog() {
    // The base destructor hides the window and moves the focus; this part is gone by then.
    disconnect(m_focusConnection);
    qApp->removeEventFilter(this);
    // Covers dialogs destroyed without passing through done(); after done() the pointer is already
    // null and nothing is saved twice.
    SaveAndDeleteSizControl();
}

void CQumDialog::Build(QWidget* parent) {
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, &CQumDialog::OnFocusChanged);
    // A filter on the application object sees the events of every window, so eventFilter has to
    // narrow them down to this dialog. It is installed even without a template, matching the
    // destructor, which removes it without asking.
    qApp->installEventFilter(this);
    if (!m_dlgTemplate) return;
    const DialogTemplate& t = *m_dlgTemplate;

    const std::optional<ParentDialogFont> parentFont = FindParentDialogFont(parent);
    const TemplateFontInfo info{t.cx, t.cy, t.face, t.pointSize};
    m_fontChoice =
        ChooseDialogFont(m_fonts, ReadFontSettings(), parentFont ? &*parentFont : nullptr, &info);
    const QFont font = m_fontChoice.substitute
                           ? MakeDialogFont(m_fontChoice.face, m_fontChoice.pointSize)
                           : MakeDialogFont(t.face, t.pointSize);
    // The font set here is also the one measured below; base units taken from another font would
    // leave controls too small or too large for their text.
    setFont(font);
    const QFontMetrics fm(font);
    m_baseUnits = BaseUnitsFromMetrics(
        {fm.horizontalAdvance(QString::fromLatin1(kMeasuringText)), fm.height(), fm.leading()});

    // An application window is a main window to the window manager (minimise and maximise
    // buttons, its own taskbar entry); other dialogs stay dialogs.
    Qt::WindowFlags flags = t.HasStyle("appwindow") ? Qt::Window : Qt::Dialog;
    // This hint switches off the default title bar decorations, so only those named by the
    // template's styles appear.
    flags |= Qt::CustomizeWindowHint;
    if (t.HasStyle("caption")) flags |= Qt::WindowTitleHint;
    if (t.HasStyle("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.HasStyle("minimizebox")) flags |= Qt::WindowMinimizeButtonHint;
    if (t.HasStyle("maximizebox")) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(t.caption);
    // The template size is the client area, without the frame. With base units 6 and 12, 320 by
    // 366 units become 480 by 549 pixels.
    resize(MulDiv(t.cx, m_baseUnits.x, 4), MulDiv(t.cy, m_baseUnits.y, 8));
    CreateControls();
}

// Qt's focus chain follows the order in which children are created, so walking the template in
// order is what gives the tab order.
void CQumDialog::CreateControls() {
    int row = 0;
    for (const DialogControlTemplate& c : m_dlgTemplate->controls) {
        QWidget* w = nullptr;
        QRect geometry = MapDialogRect(c.x, c.y, c.cx, c.cy);
        if (c.kind == "static" || c.kind == "icon") {
            // Labels never interpret markup: some show text read from a medium.
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setText(c.text);
            Qt::Alignment align = c.kind == "icon" ? Qt::AlignCenter : Qt::AlignLeft;
            align |= c.HasStyle("vcenter") || c.kind == "icon" ? Qt::AlignVCenter : Qt::AlignTop;
            label->setAlignment(align);
            w = label;
        } else if (c.kind == "edit") {
            auto* edit = new QLineEdit(c.text, this);
            edit->setFrame(c.HasStyle("border"));
            w = edit;
        } else if (c.kind == "button" && c.HasStyle("checkbox")) {
            w = new QCheckBox(c.text, this);
        } else if (c.kind == "button") {
            auto* button = new QPushButton(c.text, this);
            button->setDefault(c.HasStyle("default"));
            w = button;
        } else if (c.kind == "group") {
            w = new QGroupBox(c.text, this);
        } else if (c.kind == "combo") {
            auto* combo = new QComboBox(this);
            // The template height is the drop-down extent; the closed box takes its own.
            combo->setProperty("dropDownHeight", geometry.height());
            // Comes after the property is set, which still needs the template's height from this
            // same rectangle.
            geometry.setHeight(combo->sizeHint().height());
            w = combo;
        } else {
            // Whatever kind is left becomes a list. The parser admits no other class, but a
            // template passed straight to the constructor has not been through that check.
            auto* list = new QTreeWidget(this);
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setUniformRowHeights(true);
            list->header()->setVisible(c.HasStyle("report"));
            list->header()->setStretchLastSection(false);
            list->header()->setMinimumSectionSize(0);
            w = list;
        }
        w->setGeometry(geometry);
        w->setProperty(kIdProperty, c.id);
        w->setProperty(kKindProperty, c.kind);
        // `row` counts every control, not just the unnamed ones, so a fourth control with id -1 is
        // called "static_3".
        w->setObjectName(c.id == -1 ? QString("static_%1").arg(row) : QString("ctl_%1").arg(c.id));
        if (c.HasStyle("disabled")) w->setEnabled(false);
        // Controls with id -1 stay out of the map, so GetDlgItem cannot find them.
        if (c.id != -1) m_controls[c.id] = w;
        ++row;
    }
}

QRect CQumDialog::MapDialogRect(int x, int y, int cx, int cy) const {
    // The namespace is spelled out because the bare name would find this member, which hides the
    // free function.
    return orvo::MapDialogRect(m_baseUnits, x, y, cx, cy);
}

// -1 means the dialog never ran; it differs from QDialog's Rejected (0) and Accepted (1).
int CQumDialog::DoModal() {
    return HasTemplate() ? exec() : -1;
}

QWidget* CQumDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

int CQumDialog::GetDlgCtrlID(const QWidget* widget) const {
    // Climbs to the direct child of the dialog, since focus may sit on a widget inside a control.
    // The dialog itself, widgets outside it and children without the property all give -1.
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            bool ok = false;
            const int id = w->property(kIdProperty).toInt(&ok);
            return ok ? id : -1;
        }
    }
    return -1;
}

// Takes ownership of `replacement` and deletes the old widget, so pointers to the old one are dead
// afterwards. Geometry, enabled state and identity carry over; text and signal connections do not.
// The size control is not told, so replacements belong before AttachTemplateLayout. On false
// nothing has changed and the caller still owns `replacement`.
bool CQumDialog::ReplaceDlgItem(int id, QWidget* replacement) {
    QWidget* old = GetDlgItem(id);
    if (!old || !replacement) return false;
    replacement->setParent(this);
    replacement->setGeometry(old->geometry());
    replacement->setEnabled(old->isEnabled());
    for (const char* name : {kIdProperty, kKindProperty})
        replacement->setProperty(name, old->property(name));
    replacement->setObjectName(old->objectName());
    // Keep the template's tab order: the replacement follows the control before the old one.
    QWidget* before = old->previousInFocusChain();
    replacement->stackUnder(old);
    // setParent hides a widget, so it has to be shown explicitly.
    replacement->show();
    // In a focus chain of one the old control is its own predecessor and cannot serve as the
    // anchor.
    if (before && before != old) QWidget::setTabOrder(before, replacement);
    m_controls[id] = replacement;
    delete old;
    return true;
}

// The dialog keeps ownership: the returned pointer is valid until done(), the destructor or
// another call of this method.
CQumSizControl* CQumDialog::CreateSizControl(const QString& section) {
    m_pSizControl = std::make_unique<CQumSizControl>(section, m_fonts);
    return m_pSizControl.get();
}

// Has no effect before CreateSizControl or after done().
void CQumDialog::SetMaxTrackSize(int cx, int cy) {
    if (m_pSizControl) m_pSizControl->SetMaxTrackSize(cx, cy);
}

void CQumDialog::AttachTemplateLayout() {
    // Needs CreateSizControl first; otherwise no layout is attached and no placement restored.
    if (!m_pSizControl || !m_dlgTemplate) return;
    m_pSizControl->Attach(this);
    // Only controls with an anchor and a real id are registered; one with id -1 could not be
    // looked up.
    for (const DialogControlTemplate& c : m_dlgTemplate->controls)
        if (c.anchor != 0 && c.id != -1) m_pSizControl->AddControl(GetDlgItem(c.id), c.anchor);
    // Until a dialog of the library has stored the shared corner, the stored placement would
    // put the window in the screen's corner: the first one starts in the middle instead.
    const bool cornerStored =
        CProfile::GetInt(QString::fromUtf8(settings::kCornerX.section),
                         QString::fromUtf8(settings::kCornerX.entry), INT_MIN) != INT_MIN;
    // INT_MIN as the default tells a missing entry from a stored coordinate of 0. It is read
    // before the placement is restored, so it describes the profile as the dialog found it.
    RestorePlacement();
    if (!cornerStored && !isMaximized()) CentreOnScreen();
}

void CQumDialog::CentreOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The available geometry leaves out task bars, so the window is centred in the space that is
    // really free.
    QRect centred(QPoint(), size());
    centred.moveCenter(screen->availableGeometry().center());
    move(centred.topLeft());
}

void CQumDialog::RestorePlacement() {
    if (!m_pSizControl) return;
    if (m_pSizControl->IsStoredPlacementUsable()) {
        setGeometry(m_pSizControl->GetStoredX(), m_pSizControl->GetStoredY(),
                    m_pSizControl->GetStoredWidth(), m_pSizControl->GetStoredHeight());
        update();
    } else {
        m_pSizControl->RestoreMaximized(this);
    }
}

// These hooks do nothing here. OnFocusChanged calls them with the control's id: the Code variant
// first, and only for buttons, edits and combos, then the plain one for every control with an id.
void CQumDialog::OnChildSetFocusCode(int) {}
void CQumDialog::OnChildKillFocusCode(int) {}
void CQumDialog::OnChildSetFocus(int) {}
void CQumDialog::OnChildKillFocus(int) {}

bool CQumDialog::OnInitDialog() {
    return true;
}

void CQumDialog::setVisible(bool visible) {
    // The first show initialises, before the window becomes visible, so changes made there are not
    // seen happening. The flag is set before the call, which keeps a show from within OnInitDialog
    // from starting it again. Later shows skip this step.
    if (visible && !m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CQumDialog::done(int result) {
    // Saved before QDialog::done hides the window, while its geometry and state are still those
    // the user left. Accepting and rejecting both come through here.
    SaveAndDeleteSizControl();
    QDialog::done(result);
}

void CQumDialog::SaveAndDeleteSizControl() {
    // Deleting the size control saves the placement.
    m_pSizControl.reset();
}

void CQumDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; the position is then left alone.
    if (!event->spontaneous()) FitToMonitor();
}

void CQumDialog::FitToMonitor() {
    if (!isWindow() || isMaximized() || isMinimized()) return;
    // The frame, where the platform already knows it, has to fit as well.
    const QRect client = geometry();
    // If the frame rectangle does not enclose the client area, it is not usable yet and the client
    // area stands in.
    const QRect frame = frameGeometry().contains(client) ? frameGeometry() : client;
    const ScreenLayout screens = CurrentScreenLayout(this);
    const PlaceRect rect = ToPlaceRect(frame);
    const auto work = GetMonitorWorkArea(screens, rect, MonitorFallback::Nearest);
    // A window larger than the work area stays where it is, as moving alone could not make it fit.
    if (!work || work->Width() < rect.Width() || work->Height() < rect.Height()) return;
    const auto clamped = ClampRectToWorkArea(screens, rect);
    // The shift is worked out for the frame but applied to the client rectangle, because
    // setGeometry excludes the frame. A frame at -10 that is clamped to 0 moves the client area 10
    // pixels right.
    if (clamped && !(*clamped == rect))
        setGeometry(client.translated(clamped->left - rect.left, clamped->top - rect.top));
}

void CQumDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes also arrive while no size control exists, before it is created and after done() has
    // deleted it.
    if (m_pSizControl) m_pSizControl->Relayout();
}

void CQumDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (m_pSizControl) {
        QPainter painter(this);
        m_pSizControl->DrawSizeGrip(painter);
    }
}

bool CQumDialog::WantsAllKeys(const QWidget* widget) {
    if (!widget) return false;
    // Any widget can claim Enter by setting this property, even a read-only text. Without it, only
    // editable multi-line texts keep the key.
    if (widget->property("wantsReturn").toBool()) return true;
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

bool CQumDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The same key press also passes here for the native window, where the cast gives null,
        // and for each parent it propagates to. isAncestorOf stops at window borders, so controls
        // of a dialog opened from this one are not matched.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only the first delivery, to the focus widget, and only for this dialog's controls.
        if (widget && widget == QApplication::focusWidget() && isAncestorOf(widget))
            return PreTranslateMessage(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}

bool CQumDialog::PreTranslateMessage(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return is the main key and Enter the one on the keypad; both act alike. Other keys, Escape
    // among them, go on to normal handling.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* focus = qobject_cast<QWidget*>(receiver);
    return HandleEnter(focus, key->modifiers() & Qt::ShiftModifier);
}

// Returning true consumes the key, so QDialog does not press its default button: Enter in a line
// edit moves to the next control, Shift+Enter to the previous one. False lets the focused widget
// have the key.
bool CQumDialog::HandleEnter(QWidget* focus, bool shift) {
    if (!focus || !isAncestorOf(focus)) return false;
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        // The click is posted, so that its handler runs after this key event is finished and may
        // open a dialog or destroy the button. As the timer's context, a button that is gone by
        // then cancels the click. Check boxes are not push buttons, so Enter just moves on from
        // them.
        if (shift)
            focusNextPrevChild(false);
        else
            QTimer::singleShot(0, button, [button] { button->click(); });
        return true;
    }
    if (WantsAllKeys(focus)) return false;
    focusNextPrevChild(!shift);
    return true;
}

void CQumDialog::OnFocusChanged(QWidget* old, QWidget* now) {
    // The signal covers the whole application, and either widget can be null or belong to another
    // window, so each side is tested separately. Losing focus is reported before gaining it. A
    // move between two widgets inside one control reports both for the same id.
    if (old && isAncestorOf(old)) {
        const int id = GetDlgCtrlID(old);
        if (id != -1) {
            if (const QWidget* c = GetDlgItem(id);
                c && HasFocusCodes(c->property(kKindProperty).toString()))
                OnChildKillFocusCode(id);
            OnChildKillFocus(id);
        }
    }
    if (now && isAncestorOf(now)) {
        if (auto* edit = qobject_cast<QLineEdit*>(now)) {
            // Posted, so that it also wins over the caret placement of a mouse click.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        const int id = GetDlgCtrlID(now);
        if (id != -1) {
            if (const QWidget* c = GetDlgItem(id);
                c && HasFocusCodes(c->property(kKindProperty).toString()))
                OnChildSetFocusCode(id);
            OnChildSetFocus(id);
        }
    }
}

}  // namespace orvo
