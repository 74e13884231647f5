// COrvoImageConverterDlg: the tool's one window. The user picks a delivery media folder,
// sees its guideline edition and what can be done with it, edits the marker photographs to
// register or unregister, and converts the medium.
//
// The dialog owns the media session (everything loaded from the medium) and mirrors it:
// the deliverable list through CDeliverableModel in list control 1012, the survey areas in
// combo box 1019, the media state in the two state lines and the enabled controls. Every
// rule of the media lives in the core; the dialog shows, asks and forwards. Messages go
// through CMessageBoxes, file and folder choices through OpenFiles/SelectFolder, so tests
// answer them without blocking.
//
// Beside the list, a pane shows the current row's photograph (check box 1030 shows or hides
// it). A folder dropped on the window is loaded as if typed; files dropped on the list are
// added as the add-files command adds the files chosen.
//
// Sources: OrvoImageConverterDlg.cpp (construction, initialisation, loading, state,
// settings), OrvoImageConverterDlgList.cpp (list, areas, subtitle, add files, preview),
// OrvoImageConverterDlgDrop.cpp (dropped folders and files),
// OrvoImageConverterDlgConvert.cpp (the convert command).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"
#include "gui/app/ProfileData.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/QumDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSplitter;

namespace orvo {

class CDeliverableListView;
class CDeliverableModel;
class CPhotoPreview;

// Control ids of the dialog template.
enum DlgControl : int {
    IDC_CONVERT = 1,
    IDC_CLOSE = 2,
    IDC_FOLDER = 1000,
    IDC_BROWSE = 1001,
    IDC_SUBTITLE = 1002,
    IDC_LIST = 1012,
    IDC_ADD = 1013,
    IDC_GUIDELINE_STATE = 1014,
    IDC_GROUP = 1016,
    IDC_SUBTITLE_LABEL = 1017,
    IDC_AREA_LABEL = 1018,
    IDC_AREA = 1019,
    IDC_REGISTRATION_STATE = 1020,
    IDC_ICON_TO_REGISTER = 1022,
    IDC_ICON_NOT_TO_REGISTER = 1023,
    IDC_LEGEND_TO_REGISTER = 1024,
    IDC_LEGEND_NOT_TO_REGISTER = 1025,
    IDC_SHOW_PREVIEW = 1030,
    IDC_CHECK = 1031,
};

// Context menu commands of the list.
enum DlgCommand : int { ID_MARK_TO_REGISTER = 1020, ID_UNMARK = 1021 };

inline constexpr const char* kMultipleSelected = "（複数成果選択中）";

class COrvoImageConverterDlg : public CQumDialog {
    Q_OBJECT

public:
    // `workFolder`: the application's work folder ("" when there is none). `fs`: the file
    // system the session works on, a CMediumFileSystem to keep every medium loaded confined
    // (the application gives one); it must outlive the dialog.
    COrvoImageConverterDlg(std::string workFolder, IFileSystem& fs, QWidget* parent = nullptr);
    ~COrvoImageConverterDlg() override;

    // The one way a folder gets loaded; `folder` is already normalised (ends in "/" or is
    // empty). Shows it in the folder box, reads the medium and shows its state.
    void LoadMedia(const QString& folder);
    // The folder to open at start instead of the one remembered in the settings (the
    // command line's); any text, normalised and loaded as a typed folder is. Call before the
    // dialog is shown.
    void SetStartFolder(const QString& folder) { startFolder_ = folder; }

    const CMediaSession& session() const { return session_; }
    CMediaSession& session() { return session_; }
    // The initial folder of the next add-files dialog.
    const QString& addFilesFolder() const { return addFilesFolder_; }
    CDeliverableListView* list() const { return list_; }
    CDeliverableModel* model() const { return model_; }
    CPhotoPreview* preview() const { return preview_; }

    // Ends the dialog; the settings are written first.
    void done(int result) override;

protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;
    void OnChildKillFocusCode(int id) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // OrvoImageConverterDlg.cpp
    void SetupDeliverableList();
    void RestoreSettings();
    void SaveSettings();
    void UpdateMediaState();
    void FillAreaCombo();
    // Rolls back or finishes a conversion of `folder` that was interrupted, telling the user.
    void RecoverIfInterrupted(const std::string& folder);
    // Tells the user what loading could not read (a management file too large, a record
    // folder that could not be read), in one warning.
    void ShowLoadProblems();
    void SelectAreaItem(int index);
    void OnFolderTyped();
    void OnBrowseFolder();

    // OrvoImageConverterDlgList.cpp
    void OnAddFiles();
    // Adds the files among `paths` to area `areaNo` (what is not a file is skipped), as the
    // add-files command does with the files chosen.
    void AddFiles(const QStringList& paths, int areaNo);
    void UpdatePreview();
    void OnShowPreview(bool shown);
    // Gives the shown preview pane its remembered width; the list takes the rest.
    void ApplyPreviewWidth();
    void OnSelectionChanged();
    void OnStateIconClicked(int row);
    void OnSpaceBar();
    void OnListContextMenu(const QPoint& pos);
    void SetMarkOfSelection(bool value);
    void OnAreaChosen(int index);
    void CommitSubtitle();
    // Recomputes the registered names and refreshes them and `edited` in the list.
    void RebuildAndRefresh(std::vector<int> edited);

    // OrvoImageConverterDlgDrop.cpp
    bool IsOverList(const QPoint& pos) const;
    // Why nothing can be added now, for a drop while registration is disabled.
    QString RegistrationDisabledReason() const;

    // OrvoImageConverterDlgConvert.cpp
    void OnConvert();

    // OrvoImageConverterDlgCheck.cpp
    static constexpr const char* kOfferCheck = "変換した納品媒体を検査しますか？";
    void OnCheck();
    void OfferCheckAfterConversion();

    CMessageBoxes prompt_;
    CMediaSession session_;
    CProfileData profile_;
    CDeliverableModel* model_ = nullptr;
    CDeliverableListView* list_ = nullptr;
    QComboBox* areaCombo_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QLineEdit* subtitleEdit_ = nullptr;
    QSplitter* listAndPreview_ = nullptr;
    CPhotoPreview* preview_ = nullptr;
    QCheckBox* showPreview_ = nullptr;
    std::optional<QString> startFolder_;
    QString addFilesFolder_;
    // The preview pane's width while it is hidden or before the window is first shown.
    int previewWidth_ = 0;
    bool previewWidthApplied_ = false;
    bool busy_ = false;
    bool initialised_ = false;
    bool closing_ = false;
    bool settingsSaved_ = false;
};

}  // namespace orvo
