#include "core/operations/Conversion.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/fileops/FileOps.h"
#include "core/fileops/NameCacheScope.h"
#include "core/fileops/Prompt.h"
#include "core/formats/IndexFileHandlers.h"
#include "core/formats/SurvTskFileWriter.h"
#include "core/formats/SurveyFileHandlers.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalingFileSystem.h"
#include "core/model/GuidelineTable.h"
#include "core/model/MediaSession.h"
#include "core/names/FolderNameCache.h"
#include "core/names/MediaPath.h"
#include "core/operations/BuiltInDtd.h"
#include "core/operations/ConversionCheck.h"
#include "core/operations/DeliverablePlacement.h"
#include "core/operations/ManagementTextRenames.h"
#include "core/operations/MediumLayout.h"
#include "core/operations/TextReplacement.h"
#include "core/xml/XmlDrivers.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

constexpr const char* kRolledBack =
    "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。";
constexpr const char* kNotRolledBack =
    "変換を中止しました。納品媒体フォルダを変換前の状態に戻せませんでした。\n"
    "変換前のファイルは次のフォルダに残っています。\n";
constexpr const char* kNotCommitted = "納品媒体フォルダへの変更を確定できませんでした。\n";
constexpr const char* kNoJournal = "納品媒体フォルダに変換の記録を作成できませんでした。\n";

// The session works on the journaled file system `fs`, with the journal's work folder, for the
// lifetime of this object. Renames and deletions of photographs run on write-behind lanes, one
// per core (up to four), recorded ahead by the journal a batch at a time.
class CJournaledSession {
public:
    CJournaledSession(CMediaSession& session, IFileSystem& fs, CJournal& journal)
        : session_(session),
          fs_(session.fs()),
          workFolder_(session.workFolder()),
          lanes_(session.fileOps().writeBehindLanes()) {
        session_.SetFileSystem(fs);
        session_.fileOps().SetWorkFolder(journal.workFolder());
        session_.fileOps().SetChangeRecorder(&journal);
        session_.fileOps().SetWriteBehindLanes(
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4));
    }
    ~CJournaledSession() {
        session_.fileOps().SetChangeRecorder(nullptr);
        session_.SetFileSystem(fs_);
        session_.fileOps().SetWorkFolder(workFolder_);
        session_.fileOps().SetWriteBehindLanes(lanes_);
    }
    CJournaledSession(const CJournaledSession&) = delete;
    CJournaledSession& operator=(const CJournaledSession&) = delete;

private:
    CMediaSession& session_;
    IFileSystem& fs_;
    std::string workFolder_;
    int lanes_;
};

// The rows' source paths as they were before the first change made while this object lives,
// for Restore to put back; dropped when it ends.
class CKeptSourcePaths {
public:
    explicit CKeptSourcePaths(CMediaSession& session) : session_(session) {
        session_.KeepDeliverableSourcePaths();
    }
    ~CKeptSourcePaths() { session_.ForgetDeliverableSourcePaths(); }
    CKeptSourcePaths(const CKeptSourcePaths&) = delete;
    CKeptSourcePaths& operator=(const CKeptSourcePaths&) = delete;
    void Restore() { session_.RestoreDeliverableSourcePaths(); }

private:
    CMediaSession& session_;
};

void ShowError(CMediaSession& session, const std::string& text) {
    session.prompt().Show(text, MsgIcon::Error);
}

void ShowChangeFailed(CMediaSession& session, const std::string& fileName) {
    ShowError(session, fileName + "ファイルの変更に失敗しました。");
}

bool IsPresentFile(CMediaSession& session, const std::string& path) {
    FileStat st;
    return session.fs().Stat(path, st) == 0 && st.type == FileType::File;
}

// Gives the file `from` the name `to` when it is present; false when the user cancelled the
// rename (after the message naming both files by their fixed names).
bool RenameIfPresent(CMediaSession& session, const std::string& from, const std::string& to,
                     const char* oldName, const char* newName) {
    if (!IsPresentFile(session, from)) return true;
    if (session.fileOps().RenameFileWithRetry(from, to)) return true;
    ShowError(session,
              std::string("ファイル名の変更に失敗しました。[") + oldName + "]>[" + newName + "]");
    return false;
}

// One writer over one file: the driver and the handler's verdict.
template <class Writer>
bool RunWriter(CMediaSession& session, const std::string& path) {
    Writer writer(&session, path);
    return UpdateXmlFile(session.fs(), path, writer) && writer.CheckResult();
}

}  // namespace

// The new SURV_TSK.XML of a cadastral medium, worked out on a second thread (CXmlUpdateAhead)
// from the registrations as they are when it starts. The placement changes only file names on
// disk and source paths, so the work may start before it; it is written only after the
// placement succeeded, and only while the file still holds the bytes it was worked out from.
struct SurvTskAhead {
    SurvTskAhead(CMediaSession& session, const std::string& path, CXmlUpdateAhead* prepared)
        : writer(&session, path), ahead(prepared ? *prepared : own) {}
    ~SurvTskAhead() { ahead.Drop(); }  // the writer is the thread's until then
    CSurvTskFileWriter writer;
    CXmlUpdateAhead own;
    CXmlUpdateAhead& ahead;  // `own`, or the one the load prepared
};

CConversionAhead::CConversionAhead() noexcept = default;
CConversionAhead::~CConversionAhead() = default;

void CConversionAhead::Start(CMediaSession& session, CXmlUpdateAhead* prepared) {
    early_.reset();
    if (!IsCadastralEdition(session.GetSurveyEdition())) return;
    const MediumLayout layout = ResolveMediumLayout(session.fs(), session.folderPath(), true);
    if (LeadsThroughLink(session.fs(), session.folderPath(), layout.tiseki)) return;
    early_ = std::make_unique<SurvTskAhead>(session, layout.survTsk, prepared);
    early_->ahead.Start(session.fs(), early_->writer.path, early_->writer);
}

namespace {

// `early`: the SURV_TSK.XML update started with the conversion; `placement`: what the check
// before it worked out about the deliverable files. Either may be null. `layout`: the names the
// steps work on.
struct WorkedOut {
    SurvTskAhead* early = nullptr;
    CPreparedPlacement* placement = nullptr;
    const MediumLayout* layout = nullptr;
};

bool RunSteps(CMediaSession& session, WorkedOut worked);
bool ConvertSurvey(CMediaSession& session, WorkedOut worked);
bool ConvertTiseki(CMediaSession& session, WorkedOut worked);

// Replaces each file name of `renames` inside the text of the file at `path`.
bool ReplaceTexts(CMediaSession& session, const std::string& path,
                  std::span<const TextRename> renames) {
    for (const TextRename& rename : renames) {
        if (!ReplaceTextInFile(session.fileOps(), rename.search, path, rename.replacement))
            return false;
    }
    return true;
}

}  // namespace

bool ConvertMedia(CMediaSession& session, CXmlUpdateAhead* survTskAhead) {
    CConversionAhead ahead;
    ahead.Start(session, survTskAhead);
    return ConvertMedia(session, ahead);
}

bool ConvertMedia(CMediaSession& session, CConversionAhead& ahead) {
    const std::string folder = NormalizeFolderPath(session.folderPath());
    SurvTskAhead* const early = ahead.early_.get();
    // The check and the placement work in the same folders: each is listed once for both.
    CNameCacheScope listings(session.fileOps());
    CPreparedPlacement placement;
    if (!CheckConversion(session, &placement)) return false;
    CJournal journal(session.fs(), folder);
    if (int err = journal.Begin()) {
        journal.RollBack();
        ShowError(session, kNoJournal + SystemErrorText(err));
        return false;
    }

    // Placement points rows at the files' new places; a rolled-back medium has them where
    // they were.
    CKeptSourcePaths sources(session);

    bool converted = false;
    {
        CJournalingFileSystem journaled(session.fs(), journal);
        CJournaledSession use(session, journaled, journal);
        converted = RunSteps(session, {early, &placement});
    }
    if (converted) {
        const int err = journal.Commit();
        if (err == 0) return true;
        ShowError(session, kNotCommitted + SystemErrorText(err));
    }

    sources.Restore();
    if (journal.RollBack() != 0) {
        ShowError(session, kNotRolledBack + journal.folder());
        return false;
    }
    session.prompt().Show(kRolledBack, MsgIcon::Warning);
    return false;
}

bool RunConversionSteps(CMediaSession& session) {
    return RunSteps(session, {});
}

namespace {

bool RunSteps(CMediaSession& session, WorkedOut worked) {
    const MediumLayout layout = ResolveMediumLayout(session.fs(), session.folderPath(),
                                                    IsCadastralEdition(session.GetSurveyEdition()));
    worked.layout = &layout;
    if (!ConvertIndexFile(session, layout.index)) {
        ShowChangeFailed(session, "INDEX_D.XML");
        return false;
    }
    const bool dtdRenamed = IsPresentFile(session, layout.oldDtd);
    if (!RenameIfPresent(session, layout.oldDtd, layout.root + "TIND_D04.DTD", "TIND_D01.DTD",
                         "TIND_D04.DTD"))
        return false;

    const std::string dtd = dtdRenamed ? layout.root + "TIND_D04.DTD" : layout.dtd;
    if (IsPresentFile(session, dtd)) {
        const BuiltInDtdResult result = WriteBuiltInDtd(session.fileOps(), dtd);
        if (result != BuiltInDtdResult::Written) {
            ShowError(session, "TIND_D04.DTDファイルの作成に失敗しました。[" +
                                   std::to_string(static_cast<int>(result)) + "]");
            return false;
        }
    }
    if (!RenameIfPresent(session, layout.oldIndexXsl, layout.root + "TIND_D04.XSL", "INDE_D04.XSL",
                         "TIND_D04.XSL"))
        return false;

    return ConvertSurvey(session, worked);
}

bool ConvertSurvey(CMediaSession& session, WorkedOut worked) {
    const MediumLayout& layout = *worked.layout;
    // A folder that is a link to elsewhere is not written through.
    if (LeadsThroughLink(session.fs(), session.folderPath(), layout.survey) ||
        !ConvertSurveyFile(session, layout.surveyXml)) {
        ShowChangeFailed(session, "SURVEY.XML");
        return false;
    }
    if (!RenameIfPresent(session, layout.oldSurveyXsl, layout.survey + "TSUR_D01.XSL",
                         "SURVEY01.XSL", "TSUR_D01.XSL"))
        return false;
    if (!IsCadastralEdition(session.GetSurveyEdition())) return true;

    return ConvertTiseki(session, worked);
}

bool ConvertTiseki(CMediaSession& session, WorkedOut worked) {
    const std::string& folder = worked.layout->tiseki;
    const std::string& survTsk = worked.layout->survTsk;

    // The work started with the conversion, when it was for this file; else it starts here
    // and runs while the deliverable files are placed.
    std::optional<SurvTskAhead> own;
    SurvTskAhead* ahead = worked.early;
    if (!ahead || ahead->writer.path != survTsk) {
        ahead = &own.emplace(session, survTsk, nullptr);
        if (!LeadsThroughLink(session.fs(), session.folderPath(), folder))
            ahead->ahead.Start(session.fs(), ahead->writer.path, ahead->writer);
    }

    if (!PlaceDeliverableFiles(session, worked.placement)) return false;
    bool written = false;
    if (!LeadsThroughLink(session.fs(), session.folderPath(), folder)) {
        switch (ahead->ahead.Finish(session.fs(), survTsk)) {
            case CXmlUpdateAhead::Outcome::Written:
                written = ahead->writer.CheckResult();
                break;
            case CXmlUpdateAhead::Outcome::Failed:
                break;
            case CXmlUpdateAhead::Outcome::Stale:
                written = WriteSurvTskFile(session, survTsk);
                break;
        }
    }
    if (!written) {
        ShowChangeFailed(session, "SURV_TSK.XML");
        return false;
    }
    return true;
}

}  // namespace

bool ConvertIndexFile(CMediaSession& session, const std::string& path) {
    return RunWriter<CIndexFileWriter>(session, path) &&
           ReplaceTexts(session, path, kIndexTextRenames);
}

bool ConvertSurveyFolder(CMediaSession& session, const std::string& path) {
    MediumLayout layout;
    ResolveSurveyLayout(session.fs(), path, IsCadastralEdition(session.GetSurveyEdition()), layout);
    return ConvertSurvey(session, {nullptr, nullptr, &layout});
}

bool ConvertSurveyFile(CMediaSession& session, const std::string& path) {
    return RunWriter<CSurveyFileWriter>(session, path) &&
           ReplaceTexts(session, path, kSurveyTextRenames);
}

bool ConvertTisekiFolder(CMediaSession& session, const std::string& path) {
    MediumLayout layout;
    ResolveTisekiLayout(session.fs(), path, layout);
    return ConvertTiseki(session, {nullptr, nullptr, &layout});
}

bool WriteSurvTskFile(CMediaSession& session, const std::string& path) {
    return RunWriter<CSurvTskFileWriter>(session, path);
}

}  // namespace orvo
