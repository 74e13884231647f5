#include "core/operations/MediaLoading.h"

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/formats/IndexFileHandlers.h"
#include "core/formats/SurvTskFileReader.h"
#include "core/formats/SurveyFileHandlers.h"
#include "core/model/GuidelineTable.h"
#include "core/model/MediaSession.h"
#include "core/names/MediaPath.h"
#include "core/sys/FileSystem.h"
#include "core/xml/XmlDrivers.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

// Stat: on a file system confined to the medium a link is neither a file nor a folder.
bool IsType(IFileSystem& fs, const std::string& path, FileType type) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == type;
}

// Looks at the management file `path` and keeps what it found in `into`; true when it is a
// regular file. Taken before the file is read, so a change made while it is read shows too.
bool LookAtFile(IFileSystem& fs, const std::string& path, LoadedFile& into) {
    into.path = path;
    if (fs.Stat(path, into.stat) != 0) into.stat = FileStat{};
    return into.stat.type == FileType::File;
}

// The entry `name` of `folder` as it exists on disk (ignoring ASCII case), or the name as
// given when there is none.
std::string Entry(IFileSystem& fs, const std::string& folder, const char* name) {
    return ResolveMediaPath(fs, folder, name);
}

// Runs a reader through the read driver; true when the driver and CheckResult succeed.
// A file refused for its size is remembered; other failures are the medium's state.
void NoteTooLarge(CMediaSession& session, const std::string& path, const XmlResult& result) {
    if (result.status == XmlStatus::TooLarge)
        session.AddLoadProblem({LoadProblem::Kind::FileTooLarge, path});
}

bool RunReader(CMediaSession& session, CXmlFileHandler& reader) {
    XmlResult result;
    if (ReadXmlFile(session.fs(), reader.path, reader, &result)) return reader.CheckResult();
    NoteTooLarge(session, reader.path, result);
    return false;
}

}  // namespace

bool ReadIndexFile(const std::string& path, CMediaSession& session) {
    CIndexFileReader reader(&session, path);
    return RunReader(session, reader);
}

bool ReadSurveyFile(const std::string& path, CMediaSession& session) {
    CSurveyFileReader reader(&session, path);
    return RunReader(session, reader);
}

bool ReadSurvTskFile(const std::string& path, CMediaSession& session, const std::string* bytes) {
    // The largest file of a medium: read record by record, without its whole tree.
    CSurvTskFileReader reader(&session, path);
    XmlResult result;
    bool read = false;
    if (bytes) {
        // An entry takes well over 100 bytes of the file: room for the rows at once, instead
        // of moving them to fresh memory as they grow.
        session.ReserveDeliverables(bytes->size() / 128);
        read = StreamXmlBytes(*bytes, path, reader, &result);
    } else {
        read = StreamXmlFile(session.fs(), path, reader, &result);
    }
    reader.KeepLoadedFiles();
    if (read) return reader.CheckResult();
    NoteTooLarge(session, path, result);
    // A file refused as a whole adds nothing, however far the walk had got.
    if (result.status != XmlStatus::WalkAborted && result.status != XmlStatus::HandlerThrew)
        session.ClearDeliverables();
    return false;
}

void LoadMediaFolder(CMediaSession& session, CXmlUpdateAhead* survTskAhead) {
    session.SetIndexEdition({});
    session.SetSurveyEdition({});
    session.ClearAreas();
    session.ClearDeliverables();
    session.ClearLoadProblems();
    session.ClearLoadedFiles();

    IFileSystem& fs = session.fs();
    const std::string folder = NormalizeFolderPath(session.folderPath());
    if (folder.empty()) return;
    const std::string index = Entry(fs, folder, "INDEX_D.XML");
    if (!LookAtFile(fs, index, session.loadedFiles().index)) return;
    if (!ReadIndexFile(index, session)) return;
    const std::string survey = Entry(fs, folder, "SURVEY");
    if (IsType(fs, survey, FileType::Folder)) LoadSurveyFolder(session, survey, survTskAhead);
}

bool LoadSurveyFolder(CMediaSession& session, const std::string& path,
                      CXmlUpdateAhead* survTskAhead) {
    IFileSystem& fs = session.fs();
    const std::string folder = NormalizeFolderPath(path);
    const std::string surveyFile = Entry(fs, folder, "SURVEY.XML");
    if (!LookAtFile(fs, surveyFile, session.loadedFiles().survey)) return false;
    if (!ReadSurveyFile(surveyFile, session)) return false;
    if (!IsCadastralEdition(session.GetSurveyEdition())) return true;
    const std::string tiseki = Entry(fs, folder, "TISEKI");
    if (!IsType(fs, tiseki, FileType::Folder)) {
        // Nothing to read; a SURV_TSK.XML made there later is a change all the same.
        LookAtFile(fs, NormalizeFolderPath(tiseki) + "SURV_TSK.XML", session.loadedFiles().survTsk);
        return true;
    }
    return LoadTisekiFolder(session, tiseki, survTskAhead);
}

bool LoadTisekiFolder(CMediaSession& session, const std::string& path,
                      CXmlUpdateAhead* survTskAhead) {
    IFileSystem& fs = session.fs();
    const std::string folder = NormalizeFolderPath(path);
    const std::string survTsk = Entry(fs, folder, "SURV_TSK.XML");
    if (!LookAtFile(fs, survTsk, session.loadedFiles().survTsk)) return true;
    // The update's thread and the reader share one read of the file.
    const std::string* bytes = survTskAhead && survTskAhead->Prepare(fs, survTsk)
                                   ? survTskAhead->PreparedBytes(survTsk)
                                   : nullptr;
    // The reader looks at every file it lists, folder after folder: in a run the file system
    // keeps the folder of the last ones open.
    CFileSystemRun run(fs);
    return ReadSurvTskFile(survTsk, session, bytes);
}

std::string DescribeLoadProblem(const LoadProblem& problem, const std::string& mediaFolder) {
    const std::string media = NormalizeFolderPath(mediaFolder);
    const std::string path =
        IsInsideFolder(problem.path, media) && problem.path.size() > media.size()
            ? problem.path.substr(media.size())
            : problem.path;
    switch (problem.kind) {
        case LoadProblem::Kind::FileTooLarge:
            return path + "ファイルが大きすぎるため読み込めませんでした。（上限 " +
                   std::to_string(kMaxXmlFileBytes >> 20) + " MiB）";
        case LoadProblem::Kind::FolderUnreadable:
            return "記録フォルダを読み込めませんでした。[" + path + "]\n" +
                   SystemErrorText(problem.error);
    }
    return path;
}

void LoadMedia(CMediaSession& session, const std::string& folder, CXmlUpdateAhead* survTskAhead) {
    session.SetFolderPath(folder);
    // A file system confined to the medium holds this folder open from now on. Should it fail
    // to open, every path of the medium fails alike and nothing loads.
    session.fs().SetMediumRoot(session.folderPath());
    LoadMediaFolder(session, survTskAhead);
    session.DropAreasWithoutRecordFolder();
    session.RebuildRegisteredNames();
}

}  // namespace orvo
