/*
 * Builds the main window and brings a chosen folder into it. Browsing, typing and start-up all end
 * in LoadMedia, which replaces the session's contents, refills the controls from the session and
 * then enables them by its state. The constructor wires controls and signals; OnInitDialog later
 * restores the settings, which already loads a medium. On closing, the settings are written once,
 * from done or else from the destructor. Without a dialog template the control pointers stay null,
 * which is why several functions test HasTemplate first.
 */
#include "gui/app/OrvoImageConverterDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <cerrno>

#include "core/base/PathOps.h"
#include "core/sys/MediumLock.h"
#include "core/model/AreaList.h"
#include "core/operations/ConversionRecovery.h"
#include "core/operations/MediaLoading.h"
#include "gui/app/AppIcons.h"
#include "gui/app/DeliverableListView.h"
#include "gui/app/DeliverableModel.h"
#include "gui/app/Settings.h"
#include "gui/dialogs/SelectFolder.h"
#include "gui/dialogs/WaitCursor.h"
#include "gui/preview/PhotoPreview.h"

namespace orvo {
namespace {

constexpr const char* kPlacementSection = "OrvoImageConverterDlg";
constexpr const char* kBrowsePrompt = "INDEX_D.XMLを格納しているフォルダを選択して下さい。";

// The controls enabled only while deliverables can be added and removed.
constexpr int kRegistrationControls[] = {IDC_ADD,
                                         IDC_LEGEND_TO_REGISTER,
                                         IDC_LEGEND_NOT_TO_REGISTER,
                                         IDC_LIST,
                                         IDC_GROUP,
                                         IDC_AREA_LABEL,
                                         IDC_AREA,
                                         IDC_SUBTITLE_LABEL,
                                         IDC_SUBTITLE};

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// prompt_ is declared before session_ in the class, so it already exists when it is handed to the
// session and outlives it; the order of those members matters.
COrvoImageConverterDlg::COrvoImageConverterDlg(std::string workFolder, IFileSystem& fs,
                                               QWidget* parent)
    : CQumDialog(QString::fromLatin1(kOrvoImageConverterDlgTemplate), parent),
      prompt_(this),
      session_(fs, prompt_, std::move(workFolder)) {
    CreateSizControl(kPlacementSection);
    setWindowIcon(AppIcon(AppIconId::Application));
    if (!HasTemplate()) return;
    folderEdit_ = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER));
    subtitleEdit_ = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SUBTITLE));
    areaCombo_ = qobject_cast<QComboBox*>(GetDlgItem(IDC_AREA));
    showPreview_ = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SHOW_PREVIEW));
    SetupDeliverableList();
    // The wheel over the area box would move every selected row to another area: it turns
    // the box only when the box has the focus, and does not give it the focus.
    areaCombo_->setFocusPolicy(Qt::StrongFocus);
    // The focus policy only keeps the wheel from giving the box the focus; eventFilter is what
    // stops an unfocused box from turning.
    areaCombo_->installEventFilter(this);
    // Drops anywhere on the window come here (the text boxes would take dropped text).
    setAcceptDrops(true);
    folderEdit_->setAcceptDrops(false);
    subtitleEdit_->setAcceptDrops(false);

    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_BROWSE)), &QPushButton::clicked, this,
            &COrvoImageConverterDlg::OnBrowseFolder);
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_ADD)), &QPushButton::clicked, this,
            &COrvoImageConverterDlg::OnAddFiles);
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_CONVERT)), &QPushButton::clicked, this,
            &COrvoImageConverterDlg::OnConvert);
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_CHECK)), &QPushButton::clicked, this,
            &COrvoImageConverterDlg::OnCheck);
    // reject ends in the virtual done, so this button saves the settings as well.
    connect(qobject_cast<QPushButton*>(GetDlgItem(IDC_CLOSE)), &QPushButton::clicked, this,
            &QDialog::reject);
    // Only choices the user makes; programmatic changes do not emit activated.
    connect(areaCombo_, &QComboBox::activated, this, &COrvoImageConverterDlg::OnAreaChosen);
    // Unlike activated, toggled also fires when code changes the box, so setChecked in
    // RestoreSettings can reach OnShowPreview.
    connect(showPreview_, &QCheckBox::toggled, this, &COrvoImageConverterDlg::OnShowPreview);
}

COrvoImageConverterDlg::~COrvoImageConverterDlg() {
    // A dialog that was never initialised has not read the settings, and saving would overwrite
    // them with an empty folder and default widths. After done this call does nothing.
    if (initialised_) SaveSettings();
}

void COrvoImageConverterDlg::SetupDeliverableList() {
    // The list and the photo preview share the place of control 1012.
    listAndPreview_ = new QSplitter(Qt::Horizontal, this);
    list_ = new CDeliverableListView(listAndPreview_);
    preview_ = new CPhotoPreview(listAndPreview_);
    listAndPreview_->addWidget(list_);
    listAndPreview_->addWidget(preview_);
    listAndPreview_->setStretchFactor(0, 3);
    listAndPreview_->setStretchFactor(1, 2);
    // The user cannot drag a pane shut; hiding the preview is left to the check box.
    listAndPreview_->setChildrenCollapsible(false);
    ReplaceDlgItem(IDC_LIST, listAndPreview_);
    model_ = new CDeliverableModel(session_, this);
    list_->setModel(model_);
    // The header has columns to size only once the model is set. These widths are the defaults
    // that RestoreSettings may replace.
    for (int c = 0; c < CDeliverableModel::kColumnCount; ++c)
        list_->setColumnWidth(c, CDeliverableModel::kInitialWidths[c]);
    // setModel gives the view a new selection model, so this connection and the currentChanged one
    // below must come after it; a later setModel would leave them on the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &COrvoImageConverterDlg::OnSelectionChanged);
    connect(list_, &CDeliverableListView::stateIconClicked, this,
            &COrvoImageConverterDlg::OnStateIconClicked);
    connect(list_, &CDeliverableListView::spacePressed, this, &COrvoImageConverterDlg::OnSpaceBar);
    connect(list_, &QWidget::customContextMenuRequested, this,
            &COrvoImageConverterDlg::OnListContextMenu);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &COrvoImageConverterDlg::UpdatePreview);
}

bool COrvoImageConverterDlg::OnInitDialog() {
    const bool result = CQumDialog::OnInitDialog();
    if (!HasTemplate()) return result;
    initialised_ = true;
    const QSize iconSize(kStateIconSize, kStateIconSize);
    const std::pair<int, AppIconId> legends[] = {
        {IDC_ICON_TO_REGISTER, AppIconId::ToRegister},
        {IDC_ICON_NOT_TO_REGISTER, AppIconId::NotToRegister}};
    for (const auto& [id, icon] : legends) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
            // An icon control shows its icon at its top-left corner, left of its legend.
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setPixmap(AppIcon(icon).pixmap(iconSize));
        }
    }
    RestoreSettings();
    UpdateMediaState();
    if (SizControl()) {
        SetMaxTrackSize(0, 0);
        AttachTemplateLayout();
    }
    return result;
}

void COrvoImageConverterDlg::RestoreSettings() {
    profile_.LoadListColumnWidth(list_->horizontalHeader());
    const bool previewShown = CProfile::Get(settings::kPreviewVisible) != 0;
    // Read before setChecked, whose signal can run OnShowPreview at once.
    previewWidth_ = CProfile::Get(settings::kPreviewWidth);
    showPreview_->setChecked(previewShown);
    // Needed besides setChecked, because toggled stays silent when the box already has the stored
    // state.
    preview_->setVisible(previewShown);
    // A start folder takes the place of the remembered one for this run. SaveSettings stores the
    // folder the session holds at the end, so it can become the remembered one.
    if (startFolder_)
        LoadMedia(QString::fromStdString(NormalizeFolderPath(Utf8(*startFolder_))));
    else
        LoadMedia(profile_.GetFolderPath());
    addFilesFolder_ = profile_.GetSelectFilePath();
}

void COrvoImageConverterDlg::SaveSettings() {
    if (settingsSaved_ || !HasTemplate()) return;
    // Both done and the destructor come here; the flag lets only the first call write.
    settingsSaved_ = true;
    profile_.SetFolderPath(QString::fromStdString(session_.folderPath()));
    profile_.SetSelectFilePath(addFilesFolder_);
    profile_.SaveListColumnWidth(list_->horizontalHeader());
    CProfile::Set(settings::kPreviewVisible, showPreview_->isChecked() ? 1 : 0);
    // A hidden pane's width says nothing about the user's choice, so the remembered one is kept:
    // hidden with 320 remembered, 320 is stored again. A width of 0 means none is known and leaves
    // the stored value alone.
    if (preview_->isVisible()) previewWidth_ = preview_->width();
    if (previewWidth_ > 0) CProfile::Set(settings::kPreviewWidth, previewWidth_);
}

void COrvoImageConverterDlg::showEvent(QShowEvent* event) {
    CQumDialog::showEvent(event);
    // The splitter has its final size only now that the window is laid out.
    if (!previewWidthApplied_ && HasTemplate()) {
        // Only the first show applies the stored width; a later one would undo what the user has
        // since dragged.
        previewWidthApplied_ = true;
        ApplyPreviewWidth();
    }
}

void COrvoImageConverterDlg::done(int result) {
    // Set first, because hiding the window can take the focus from a text box, and
    // OnChildKillFocusCode would then load a folder or commit a subtitle while the dialog ends.
    closing_ = true;
    // Must come before the base class hides the window: after that the preview no longer counts as
    // visible and a width the user dragged would be lost.
    SaveSettings();
    CQumDialog::done(result);
}

void COrvoImageConverterDlg::LoadMedia(const QString& folder) {
    if (!HasTemplate()) return;
    folderEdit_->setText(folder);
    // Marks the stretch in which the list, area box and subtitle may still belong to different
    // media; recovery can also show message boxes here, which run an event loop.
    busy_ = true;
    // A reload may find other photographs behind the same paths.
    preview_->ClearCache();
    // Recovery asks and tells; only the reading itself is under the wait cursor.
    RecoverIfInterrupted(Utf8(folder));
    {
        CWaitCursor wait;
        // The prefix picks the core function, as a bare LoadMedia would find this member. It runs
        // inside Reset because the model reads the session directly, so the view has to be told
        // that its rows are being replaced.
        model_->Reset([&] { orvo::LoadMedia(session_, Utf8(folder)); });
    }
    FillAreaCombo();
    subtitleEdit_->clear();
    busy_ = false;
    UpdateMediaState();
    UpdatePreview();
    // Comes last so that the warning appears over a window already showing the new medium.
    ShowLoadProblems();
}

void COrvoImageConverterDlg::ShowLoadProblems() {
    std::string text;
    for (const LoadProblem& problem : session_.loadProblems()) {
        if (!text.empty()) text += "\n";
        text += DescribeLoadProblem(problem, session_.folderPath());
    }
    if (!text.empty()) prompt_.Show(text, MsgIcon::Warning);
}

void COrvoImageConverterDlg::RecoverIfInterrupted(const std::string& folder) {
    // Tested before locking, so a medium without an interrupted conversion is neither locked nor
    // asked about.
    if (!HasInterruptedConversion(session_.fs(), folder)) return;
    CMediumLock lock;
    // Only a lock held elsewhere stops the recovery; any other result goes on to it. After the
    // early return LoadMedia still reads the medium as it stands. The lock object lives until this
    // function returns, so it spans the recovery but not that reading.
    if (lock.Lock(folder) == EWOULDBLOCK) {
        prompt_.Show(kMediumBusy, MsgIcon::Warning);
        return;
    }
    RecoverInterruptedConversion(session_.fs(), prompt_, folder);
}

void COrvoImageConverterDlg::FillAreaCombo() {
    areaCombo_->clear();
    for (const CAreaData& area : session_.areas().areas())
        areaCombo_->addItem(QString::fromStdString(CAreaList::ItemText(area)));
    // Items are added in the order of the session's areas, so one index serves both. Setting it
    // here does not run OnAreaChosen, and -1 would leave the box without a choice.
    areaCombo_->setCurrentIndex(session_.selectedAreaIndex());
}

void COrvoImageConverterDlg::SelectAreaItem(int index) {
    session_.SelectArea(index);
    // Read back from the session instead of using `index`, so the box shows the selection the
    // session actually holds.
    areaCombo_->setCurrentIndex(session_.selectedAreaIndex());
}

void COrvoImageConverterDlg::UpdateMediaState() {
    if (!HasTemplate()) return;
    const MediaState state = session_.State();
    qobject_cast<QLabel*>(GetDlgItem(IDC_GUIDELINE_STATE))
        ->setText(QString::fromStdString(state.guidelineText));
    qobject_cast<QLabel*>(GetDlgItem(IDC_REGISTRATION_STATE))
        ->setText(QString::fromStdString(state.registrationText));
    GetDlgItem(IDC_CONVERT)->setEnabled(state.convertEnabled);
    // Checking needs only a medium, so it stays available where converting or registering is
    // disabled.
    GetDlgItem(IDC_CHECK)->setEnabled(state.kind != MediaKind::NoMedium);
    for (int id : kRegistrationControls) GetDlgItem(id)->setEnabled(state.registrationEnabled);
}

void COrvoImageConverterDlg::OnChildKillFocusCode(int id) {
    if (closing_) return;
    if (id == IDC_FOLDER) OnFolderTyped();
    if (id == IDC_SUBTITLE) CommitSubtitle();
}

bool COrvoImageConverterDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == areaCombo_ && event->type() == QEvent::Wheel && !areaCombo_->hasFocus()) {
        // Returning true keeps the event from the box, while ignoring it lets Qt pass the wheel on
        // to the parent widget.
        event->ignore();
        return true;
    }
    return CQumDialog::eventFilter(watched, event);
}

void COrvoImageConverterDlg::OnFolderTyped() {
    const std::string folder = NormalizeFolderPath(Utf8(folderEdit_->text()));
    // Leaving the box without a change must not reload, since that would replace the session's
    // list and the edits in it. Both sides are compared in normalised form, so "/m/a" typed while
    // "/m/a/" is loaded counts as unchanged.
    if (folder != session_.folderPath()) LoadMedia(QString::fromStdString(folder));
}

void COrvoImageConverterDlg::OnBrowseFolder() {
    BROWSEREQUEST request;
    request.prompt = QString::fromUtf8(kBrowsePrompt);
    request.initialFolder = QString::fromStdString(NormalizeFolderPath(Utf8(folderEdit_->text())));
    request.root = "*";
    QString chosen;
    if (!SelectFolder(this, &request, chosen)) return;
    // Unlike OnFolderTyped this does not compare with the loaded folder, so choosing the same
    // folder again reads the medium afresh.
    LoadMedia(QString::fromStdString(NormalizeFolderPath(Utf8(chosen))));
}

}  // namespace orvo
