/*
 * Looks for whatever would stop a conversion before the medium is touched, and turns the findings
 * into one message. FindConversionObstacles gathers load problems, encodings, names already taken,
 * deliverable placement and free space into a single list, without stopping at the first hit, so
 * the user can deal with several at once. CheckConversion shows that list and answers whether the
 * conversion may go on. ConvertMedia calls it before it begins its journal, so a refusal needs no
 * roll back. What the placement check works out can be kept by the caller and reused when the
 * files are placed.
 */
#include "core/operations/ConversionCheck.h"

#include <cstdint>
#include <span>

#include "core/base/PathOps.h"
#include "core/fileops/Prompt.h"
#include "core/model/GuidelineTable.h"
#include "core/model/MediaSession.h"
#include "core/names/MediaPath.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/DeliverablePlacement.h"
#include "core/operations/ManagementTextRenames.h"
#include "core/operations/MediumLayout.h"
#include "core/operations/TextReplacement.h"
#include "core/sys/FileSystem.h"

namespace orvo {
namespace {

using Kind = ConversionObstacle::Kind;

// Obstacles beyond this many are only counted: with 23, the message lists 20 and ends with "ほか3件".
constexpr std::size_t kLinesShown = 20;
// Room for the journal's records and folder entries beyond the files themselves.
constexpr std::uint64_t kJournalAllowance = 64 * 1024;
// Charged for each registered deliverable, whether or not it will be renamed: 1000 of them add
// 256,000 bytes to the 65,536 above.
constexpr std::uint64_t kJournalBytesPerEntry = 256;

const char* Reason(Kind kind) {
    switch (kind) {
        case Kind::StrayFile:
            return "成果ファイルとして登録されていないファイルが変換後のファイル名を使っています";
        case Kind::NameTaken:
            return "変換後のファイル名のファイルが既にあります";
        case Kind::FolderInTheWay:
            return "変換後のファイル名と同じ名前のフォルダがあります";
        case Kind::Link:
            return "シンボリックリンクは変換できません";
        case Kind::SourceMissing:
            return "成果ファイルが見つかりません";
        case Kind::SourceNotRegular:
            return "成果ファイルが通常のファイルではありません";
        case Kind::NameTooLong:
            return "ファイル名が長すぎます";
        case Kind::UnusableName:
            return "納品媒体フォルダの外を指す名前は使えません";
        case Kind::SameDestination:
            return "複数の成果ファイルが同じファイル名になります";
        case Kind::NoSpace:
            return "納品媒体フォルダの空き容量が足りません";
        case Kind::FolderUnreadable:
            return "読み込めなかった記録フォルダがあります";
        case Kind::FileUnreadable:
            return "読み込めなかった管理ファイルがあります";
        case Kind::TextEncoding:
            return "管理ファイルの文字コードでは変換後のファイル名を書き込めません";
    }
    // Reached only for a value that no case above names; the message line then has a bullet and
    // path but no reason.
    return "";
}

// The free space and name limit of the medium's file system; zeros when unknown.
FileSystemSpace SpaceOfMedium(IFileSystem& fs, const std::string& folder) {
    FileSystemSpace space;
    // A failed call may have left some fields set, so they are all reset. The caller recognises
    // "unknown" by freeBytes and nameMax both being zero.
    if (WithOpenFolder(fs, folder, [&](int fd) { return fs.SpaceOf(fd, space); }) != 0)
        space = FileSystemSpace{};
    return space;
}

// Anything that is absent or not a regular file counts as 0 bytes, so it adds nothing to the space
// estimate.
std::uint64_t SizeOf(IFileSystem& fs, const std::string& path) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == FileType::File ? static_cast<std::uint64_t>(st.size)
                                                               : 0;
}

// Sums the files the conversion rewrites. The DTD image is counted even if the medium has no DTD
// to overwrite, which keeps the estimate on the high side. An empty survTsk path adds nothing.
std::uint64_t ManagementFileBytes(IFileSystem& fs, const MediumLayout& files) {
    return SizeOf(fs, files.index) + SizeOf(fs, files.surveyXml) + BuiltInDtdImage().size() +
           (files.survTsk.empty() ? 0 : SizeOf(fs, files.survTsk));
}

// INDEX_D.XML and SURVEY.XML have file names replaced in their text: their encoding must be
// one the replacement can write. A file that cannot be read was reported by loading.
void CheckTextEncodings(IFileSystem& fs, const MediumLayout& files,
                        std::vector<ConversionObstacle>& obstacles) {
    // Reports a file at most once: the first name that cannot be written ends the check, however
    // many others would fail too.
    const auto check = [&](const std::string& path, std::span<const TextRename> renames) {
        std::string head;
        if (ReadFileHead(fs, path, head) != 0) return;
        for (const TextRename& rename : renames) {
            if (!CanReplaceTextIn(head, rename.search, rename.replacement)) {
                obstacles.push_back({Kind::TextEncoding, path});
                return;
            }
        }
    };
    check(files.index, kIndexTextRenames);
    check(files.surveyXml, kSurveyTextRenames);
}

// The DTD and XSL files of `folder` that the conversion renames (to the names it writes into
// INDEX_D.XML and SURVEY.XML): a rename is made only when its file is there (a link in its place
// is not followed, so not renamed), and its new name must then be free.
void CheckManagementRenames(IFileSystem& fs, const std::string& folder,
                            std::span<const TextRename> renames,
                            std::vector<ConversionObstacle>& obstacles) {
    for (const TextRename& rename : renames) {
        FileStat st;
        const std::string from = ResolveFileName(fs, folder + rename.search);
        if (fs.Stat(from, st) != 0 || st.type != FileType::File) continue;
        const std::string to = ResolveFileName(fs, folder + rename.replacement);
        // Lstat looks at the entry itself, so a link holding the new name counts as taken even
        // when its target is gone. With both TIND_D01.DTD and TIND_D04.DTD present as files, the
        // second is reported as NameTaken.
        if (fs.Lstat(to, st) != 0) continue;
        const Kind kind = st.type == FileType::Link   ? Kind::Link
                          : st.type == FileType::File ? Kind::NameTaken
                                                      : Kind::FolderInTheWay;
        obstacles.push_back({kind, to});
    }
}

}  // namespace

// The order of the checks is the order of the message lines. Free space comes last because it
// needs the byte count returned by the placement check. `keep` is handed on only for a cadastral
// medium; otherwise it stays as the caller passed it.
std::vector<ConversionObstacle> FindConversionObstacles(CMediaSession& session,
                                                        CPreparedPlacement* keep) {
    const std::string folder = NormalizeFolderPath(session.folderPath());
    const FileSystemSpace space = SpaceOfMedium(session.fs(), folder);
    std::vector<ConversionObstacle> obstacles;
    for (const LoadProblem& problem : session.loadProblems())
        obstacles.push_back({problem.kind == LoadProblem::Kind::FolderUnreadable
                                 ? Kind::FolderUnreadable
                                 : Kind::FileUnreadable,
                             problem.path});
    // A medium of another edition keeps its TISEKI folder as it is.
    const bool cadastral = IsCadastralEdition(session.GetSurveyEdition());
    const MediumLayout files = ResolveMediumLayout(session.fs(), folder, cadastral);
    CheckTextEncodings(session.fs(), files, obstacles);
    CheckManagementRenames(session.fs(), folder, kIndexTextRenames, obstacles);
    CheckManagementRenames(session.fs(), files.survey, kSurveyTextRenames, obstacles);
    const std::uint64_t copied =
        cadastral ? CheckDeliverablePlacement(session, space.nameMax, obstacles, keep) : 0;
    // Where the size is unknown the conversion relies on its roll back when the medium fills.
    if (!space.sizeUnknown && (space.freeBytes != 0 || space.nameMax != 0)) {
        // With 1000 deliverables, nothing copied and 300,000 bytes of management files, this is
        // 300,000 + 65,536 + 256,000 = 621,536 bytes. Zero free bytes with a known name limit
        // means a full medium and is still checked; both zero means the query failed.
        const std::uint64_t needed =
            copied + ManagementFileBytes(session.fs(), files) + kJournalAllowance +
            kJournalBytesPerEntry * static_cast<std::uint64_t>(session.GetDeliverableCount());
        if (needed > space.freeBytes) obstacles.push_back({Kind::NoSpace, folder});
    }
    return obstacles;
}

std::string DescribeConversionObstacles(const std::string& mediaFolder,
                                        const std::vector<ConversionObstacle>& obstacles) {
    const std::string media = NormalizeFolderPath(mediaFolder);
    std::string text =
        "変換を開始できませんでした。納品媒体フォルダは変更していません。\n"
        "次の問題を解決してから、もう一度変換してください。\n";
    for (std::size_t i = 0; i < obstacles.size() && i < kLinesShown; ++i) {
        const ConversionObstacle& o = obstacles[i];
        text += "・";
        text += Reason(o.kind);
        if (o.kind != Kind::NoSpace) {
            // Paths on the medium are shortened: with media "/m/", "/m/INDEX_D.XML" is shown as
            // "INDEX_D.XML". The length test keeps the medium folder itself from shrinking to an
            // empty name.
            const bool inside = IsInsideFolder(o.path, media) && o.path.size() > media.size();
            text += "：" + (inside ? o.path.substr(media.size()) : o.path);
        }
        text += "\n";
    }
    if (obstacles.size() > kLinesShown)
        text += "ほか" + std::to_string(obstacles.size() - kLinesShown) + "件\n";
    // Drops the final line break; the heading guarantees that the text is not empty here.
    text.pop_back();
    return text;
}

bool CheckConversion(CMediaSession& session, CPreparedPlacement* keep) {
    const std::vector<ConversionObstacle> obstacles = FindConversionObstacles(session, keep);
    if (obstacles.empty()) return true;
    session.prompt().Show(DescribeConversionObstacles(session.folderPath(), obstacles),
                          MsgIcon::Error);
    return false;
}

}  // namespace orvo
