/*
 * Walks a delivery medium from INDEX_D.XML to SURVEY.XML and, for a cadastral edition, on to
 * SURV_TSK.XML, gathering findings in a report instead of stopping at the first problem.
 * CMediumCheck parses each file and checks its text, DTD and style sheets; the parsed INDEX_D.XML
 * and SURVEY.XML then also feed the readers that fill a private session. The edition comparison
 * and the record folder check draw on that session, so they come after the readers. Findings pass
 * through CheckContext, which caps them per code and file.
 */
#include "core/operations/MediumCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>

#include "core/base/AsciiCase.h"
#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/fileops/Prompt.h"
#include "core/formats/IndexFileHandlers.h"
#include "core/formats/SurveyFileHandlers.h"
#include "core/model/GuidelineTable.h"
#include "core/model/MediaSession.h"
#include "core/names/MediaPath.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/JisText.h"
#include "core/operations/MediumCheckContext.h"
#include "core/operations/MediumCheckRecords.h"
#include "core/sys/FileSystem.h"
#include "core/xml/XmlDrivers.h"
#include "core/xml/XmlDtdValidation.h"

namespace orvo {
namespace {

// A DTD far above any real one; a larger file is not read.
constexpr std::size_t kMaxDtdBytes = std::size_t{16} << 20;

std::string Quoted(const std::string& text) {
    return "「" + text + "」";
}

// The session the handlers of INDEX_D.XML and SURVEY.XML read into; they ask nothing.
class CSilentPrompt final : public IPrompt {
public:
    // Each answer is the one that agrees to nothing: YesNo gets No, and button sets other than Ok
    // and YesNo get Cancel.
    MsgAnswer Ask(const std::string&, MsgIcon, MsgButtons buttons) override {
        return buttons == MsgButtons::Ok      ? MsgAnswer::Ok
               : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                              : MsgAnswer::Cancel;
    }
};

// A management file as the check read it.
struct ManagementFile {
    std::string relative;  // to the medium, as on disk
    XmlDocument doc;       // empty when it could not be read
    XmlProlog prolog;
};

// Which of the two guideline years an edition belongs to: nullopt when no record matches.
std::optional<bool> IsNewEdition(std::span<const EditionRecord> table, const std::string& edition) {
    // A match that is not the record's old edition counts as new, so the table lookup has to come
    // first: without it an unknown edition would pass for a 2017 one.
    const EditionRecord* record = FindEditionRecord(table, edition);
    if (!record) return std::nullopt;
    return !EditionEquals(edition, record->oldEdition);
}

const char* YearOf(bool isNew) {
    return isNew ? "2017年の要領" : "2016年の要領";
}

class CMediumCheck {
public:
    explicit CMediumCheck(CheckContext& context) : context_(context) {}

    // Reads, parses and checks one management file: well-formedness, its text, its DTD and
    // its style sheets. `folder` is the folder it lies in, relative and ending in "/".
    ManagementFile Check(const std::string& folder, const std::string& name);
    void CheckEditions(const ManagementFile& index, const ManagementFile& survey,
                       const CMediaSession& session);

private:
    void CheckText(const ManagementFile& file);
    void CheckDtd(const ManagementFile& file, const std::string& folder);
    void CheckStylesheets(const ManagementFile& file, const std::string& folder);
    // The entry `name` names beside a file in `folder`; "" when `name` is not a plain file name
    // or there is no regular file of that name (with `nonRegular` telling which).
    std::string Beside(const std::string& folder, const std::string& name);

    CheckContext& context_;
    CJisX0208Check jis_;
};

// The relative path is set in every case, while doc stays empty after a failed read or parse.
// Callers test doc; the failure itself is already a finding by then.
ManagementFile CMediumCheck::Check(const std::string& folder, const std::string& name) {
    ManagementFile file;
    file.relative = folder + name;
    std::string bytes;
    XmlResult result;
    if (!ReadXmlBytes(context_.fs, context_.root + file.relative, bytes, result)) {
        context_.Error("file-unreadable", file.relative, 0,
                       result.status == XmlStatus::TooLarge
                           ? "管理ファイルが大きすぎるため読み込みません（256 MiB まで）。"
                           : "管理ファイルを読み込めません: " + SystemErrorText(result.error));
        return file;
    }
    file.doc = XmlDocument::Parse(bytes, file.relative, result);
    if (!file.doc) {
        const XmlLineMessage first = FirstDiagnostic(result.diagnostics);
        std::string message =
            result.status == XmlStatus::EntityDeclared
                ? "実体を宣言しているため読み込みません（実体は展開も取得もしません）。"
                : "XMLとして正しくありません。";
        if (!first.message.empty()) message += " (" + first.message + ")";
        context_.Error("xml-not-well-formed", file.relative, first.line, message);
        return file;
    }
    file.prolog = ReadXmlProlog(file.doc);
    CheckText(file);
    CheckDtd(file, folder);
    CheckStylesheets(file, folder);
    return file;
}

// Gathers the characters per line first and reports afterwards, so a line gives one warning
// however many pieces of text on it hold such characters. The ordered map brings the warnings out
// by ascending line.
void CMediumCheck::CheckText(const ManagementFile& file) {
    std::map<long, CharacterSet> outside;  // by line
    // Collects into a local set first because outside[line] creates an entry just by being named:
    // used directly, it would leave an empty entry, and so a warning without characters, for lines
    // that have none.
    const auto collect = [&](long line, std::string_view part) {
        CharacterSet found;
        jis_.CollectOutside(part, found);
        if (!found.text.empty()) jis_.CollectOutside(found.text, outside[line]);
    };
    VisitDocumentText(file.doc, [&](long line, std::string_view text) {
        std::size_t from = 0;
        for (std::size_t feed; (feed = text.find('\n', from)) != std::string_view::npos;) {
            collect(line, text.substr(from, feed - from));
            from = feed + 1;
            ++line;
        }
        collect(line, text.substr(from));
    });
    for (const auto& [line, characters] : outside) {
        context_.Warning("machine-dependent-character", file.relative, line,
                         "JIS X 0208 にない文字（機種依存文字など）があります: " + characters.text);
    }
}

// The name comes from a file on the medium, so it is tested before a path is built from it. Lstat
// does not follow a link, so a linked file counts as missing. Cutting off the root relies on the
// resolved path starting with it.
std::string CMediumCheck::Beside(const std::string& folder, const std::string& name) {
    if (!IsSafeFileName(name)) return {};
    const std::string path = ResolveMediaPath(context_.fs, context_.root + folder, name);
    FileStat stat;
    if (context_.fs.Lstat(path, stat) != 0 || stat.type != FileType::File) return {};
    return path.substr(context_.root.size());
}

void CMediumCheck::CheckDtd(const ManagementFile& file, const std::string& folder) {
    const std::string& name = file.prolog.dtdSystemId;
    if (name.empty()) return;
    const std::string dtd = Beside(folder, name);
    if (dtd.empty()) {
        // Beside gives "" both for an absent file and for an unusable name, so the name is tested
        // again to choose the message.
        context_.Error("dtd-missing", file.relative, 0,
                       IsSafeFileName(name)
                           ? "DOCTYPEが指定するDTD" + Quoted(name) +
                                 "がこのファイルと同じフォルダにありません。"
                           : "DOCTYPEが指定するDTD" + Quoted(name) +
                                 "は同じフォルダのファイル名ではありません（読み込みません）。");
        return;
    }
    std::string bytes;
    if (const int error = ReadFileUpTo(context_.fs, context_.root + dtd, kMaxDtdBytes, bytes)) {
        context_.Error("file-unreadable", dtd, 0, "DTDを読み込めません: " + SystemErrorText(error));
        return;
    }
    const DtdValidation validation = ValidateWithDtd(file.doc, bytes, kMaxFindingsOfOneKind);
    if (validation.dtd != DtdStatus::Ok) {
        const XmlLineMessage first =
            validation.dtdErrors.empty() ? XmlLineMessage{} : validation.dtdErrors.front();
        std::string message =
            validation.dtd == DtdStatus::EntityDeclared
                ? "DTDが実体を宣言しているため使いません（実体の指す先は読み込みません）。"
                : "DTDとして読み込めません。";
        if (!first.message.empty()) message += " (" + first.message + ")";
        context_.Error("dtd-unusable", dtd, first.line, message);
        return;
    }
    // The built-in TIND_D04.DTD is a reconstruction of the published one: a file it does not
    // accept may still be sound.
    const bool builtIn = bytes == BuiltInDtdImage();
    for (const XmlLineMessage& error : validation.errors) {
        std::string message =
            "DTD" + Quoted(SplitFileName(dtd)) + "に適合しません: " + error.message;
        if (builtIn)
            context_.Warning("dtd-invalid", file.relative, error.line, std::move(message));
        else
            context_.Error("dtd-invalid", file.relative, error.line, std::move(message));
    }
    // Comes after the loop so that the summary follows the kept findings. With 1500 errors and the
    // limit of 1000, the loop adds 1000 and the other 500 become one finding here; a count of 0
    // adds nothing.
    context_.Omitted(builtIn ? FindingSeverity::Warning : FindingSeverity::Error, "dtd-invalid",
                     file.relative, validation.omittedErrors);
}

void CMediumCheck::CheckStylesheets(const ManagementFile& file, const std::string& folder) {
    for (const XmlProlog::Stylesheet& sheet : file.prolog.stylesheets) {
        // An href that is not a plain file name, such as one with a folder in it, also ends up
        // here as missing, because Beside refuses it.
        if (!Beside(folder, sheet.href).empty()) continue;
        context_.Warning("stylesheet-missing", file.relative, sheet.line,
                         "xml-stylesheetが指定するスタイルシート" + Quoted(sheet.href) +
                             "がこのファイルと同じフォルダにありません。");
    }
}

// The editions come from the session, so the readers must have run. An edition found in no table
// gives nullopt, which switches off the comparisons that depend on it instead of causing a
// finding.
void CMediumCheck::CheckEditions(const ManagementFile& index, const ManagementFile& survey,
                                 const CMediaSession& session) {
    const std::optional<bool> indexNew =
        IsNewEdition(IndexGuidelineTable(), session.GetIndexEdition());
    const std::optional<bool> surveyNew =
        IsNewEdition(SurveyGuidelineTable(), session.GetSurveyEdition());
    if (indexNew && surveyNew && *indexNew != *surveyNew) {
        context_.Error("edition-mismatch", survey.relative, 0,
                       "INDEX_D.XMLの適用要領基準" + Quoted(session.GetIndexEdition()) + "（" +
                           YearOf(*indexNew) + "）とSURVEY.XMLの適用要領基準" +
                           Quoted(session.GetSurveyEdition()) + "（" + YearOf(*surveyNew) +
                           "）が対応していません。");
    }
    // The file names each year's media use; the conversion renames them.
    struct Names {
        const char* older;
        const char* newer;
    };
    // Flags a name only when it equals the other year's name; one belonging to neither year
    // passes. For a 2017 INDEX_D.XML, other is TIND_D01.DTD for the DTD, so a DOCTYPE naming
    // tind_d01.dtd is an error too.
    const auto checkName = [&](const ManagementFile& file, std::optional<bool> isNew,
                               const std::string& named, long line, Names names, const char* what) {
        if (!isNew) return;
        const char* other = *isNew ? names.older : names.newer;
        if (!EqualsIgnoreAsciiCase(named, other)) return;
        context_.Error("edition-mismatch", file.relative, line,
                       std::string(what) + Quoted(named) + "は" + YearOf(!*isNew) +
                           "の名前です（適用要領基準は" + YearOf(*isNew) + "）。");
    };
    if (index.doc) {
        checkName(index, indexNew, index.prolog.dtdSystemId, 0, {"TIND_D01.DTD", "TIND_D04.DTD"},
                  "DTD");
        for (const XmlProlog::Stylesheet& sheet : index.prolog.stylesheets)
            checkName(index, indexNew, sheet.href, sheet.line, {"INDE_D04.XSL", "TIND_D04.XSL"},
                      "スタイルシート");
    }
    if (survey.doc) {
        for (const XmlProlog::Stylesheet& sheet : survey.prolog.stylesheets)
            checkName(survey, surveyNew, sheet.href, sheet.line, {"SURVEY01.XSL", "TSUR_D01.XSL"},
                      "スタイルシート");
    }
}

// The name of the entry `name` in `folder` (relative, ending in "/") as it is on disk,
// resolved ignoring ASCII case; "" when there is no such entry of `type`.
std::string Entry(CheckContext& context, const std::string& folder, const char* name,
                  FileType type) {
    const std::string path = ResolveMediaPath(context.fs, context.root + folder, name);
    FileStat stat;
    if (context.fs.Lstat(path, stat) != 0 || stat.type != type) return {};
    return SplitFileName(path);
}

int Count(const std::vector<CheckFinding>& findings, FindingSeverity severity) {
    std::size_t count = 0;
    for (const CheckFinding& f : findings) {
        // A summary finding counts for the findings it stands for, not for itself: 1000 kept plus
        // a summary of 500 gives 1500.
        if (f.severity == severity) count += f.omitted ? f.omitted : 1;
    }
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

void CheckWholeMedium(CheckContext& context) {
    MediumCheckReport& report = context.report;
    IFileSystem& fs = context.fs;
    if (context.root.empty()) return;
    // Set before the first access, so that the lookups and reads below already happen under the
    // medium's root.
    fs.SetMediumRoot(context.root);
    const std::string indexName = Entry(context, "", "INDEX_D.XML", FileType::File);
    // Without INDEX_D.XML the folder is not taken for a medium: no finding is made, and
    // mediumFound stays false for the caller to test.
    if (indexName.empty()) return;
    report.mediumFound = true;

    CSilentPrompt prompt;
    CMediaSession session(fs, prompt);
    CMediumCheck check(context);
    const ManagementFile index = check.Check("", indexName);
    if (index.doc) {
        // Walks the document already parsed for the check, so the file is not read a second time.
        CIndexFileReader reader(&session, context.root + index.relative);
        WalkElement(index.doc.DocumentElement(), reader);
    }

    const std::string surveyFolder = Entry(context, "", "SURVEY", FileType::Folder);
    const std::string surveyName =
        surveyFolder.empty() ? std::string()
                             : Entry(context, surveyFolder + "/", "SURVEY.XML", FileType::File);
    ManagementFile survey;
    if (surveyName.empty()) {
        context.Error("management-file-missing", "SURVEY/SURVEY.XML", 0,
                      "SURVEY.XMLがありません。");
    } else {
        survey = check.Check(surveyFolder + "/", surveyName);
        if (survey.doc) {
            CSurveyFileReader reader(&session, context.root + survey.relative);
            WalkElement(survey.doc.DocumentElement(), reader);
        }
    }
    check.CheckEditions(index, survey, session);
    if (!IsCadastralEdition(session.GetSurveyEdition())) return;

    const std::string tiseki = Entry(context, surveyFolder + "/", "TISEKI", FileType::Folder);
    // With no TISEKI folder the fixed name stands in, so that the record folder check still has a
    // path to work with and to show.
    const std::string tisekiFolder =
        surveyFolder + "/" + (tiseki.empty() ? "TISEKI" : tiseki) + "/";
    const std::string survTskName =
        tiseki.empty() ? std::string()
                       : Entry(context, tisekiFolder, "SURV_TSK.XML", FileType::File);
    ManagementFile survTsk;
    if (!survTskName.empty()) survTsk = check.Check(tisekiFolder, survTskName);
    // Only a SURV_TSK.XML that exists but gave no document sets the unread flag, which keeps the
    // files on disk from being reported as unlisted. When it is absent, they are reported.
    CheckRecordFolders(context, session.areas(), survTsk.doc ? &survTsk.doc : nullptr,
                       !survTskName.empty() && !survTsk.doc, survTsk.relative, tisekiFolder);
}

}  // namespace

// Once 1000 findings of a code and file are kept, a further one loses its line and message and
// only raises the summary's count: the 1001st creates the summary, the 1002nd brings it to 2.
void CheckContext::Add(FindingSeverity severity, const char* code, std::string file, long line,
                       std::string message) {
    Kind& kind = kinds[{code, file}];
    if (kind.kept >= kMaxFindingsOfOneKind) {
        Omitted(severity, code, file, 1);
        return;
    }
    ++kind.kept;
    report.findings.push_back({severity, code, std::move(file), line, std::move(message)});
}

void CheckContext::Omitted(FindingSeverity severity, const char* code, const std::string& file,
                           std::size_t count) {
    if (count == 0) return;
    Kind& kind = kinds[{code, file}];
    // SIZE_MAX marks a kind that has no summary yet. The first omission appends one and stores its
    // index, which stays valid when the vector grows, as a pointer might not.
    if (kind.summary == SIZE_MAX) {
        kind.summary = report.findings.size();
        report.findings.push_back({severity, code, file, 0, {}});
    }
    report.findings[kind.summary].omitted += count;
}

// The counts may rise until the last check is done, so the text can only be written here. Before
// this call a summary has an empty message.
void CheckContext::Finish() {
    for (const auto& [key, kind] : kinds) {
        if (kind.summary == SIZE_MAX) continue;
        CheckFinding& summary = report.findings[kind.summary];
        summary.message = "同じ指摘がほかに " + std::to_string(summary.omitted) +
                          " 件あります。一覧では省略しています。";
    }
}

int MediumCheckReport::errors() const {
    return Count(findings, FindingSeverity::Error);
}

int MediumCheckReport::warnings() const {
    return Count(findings, FindingSeverity::Warning);
}

const char* ToString(FindingSeverity severity) {
    return severity == FindingSeverity::Error ? "error" : "warning";
}

// The context refers to the local report, so the findings land in it directly. Finish has to come
// before the return, or the summaries would go out without text.
MediumCheckReport CheckMedium(IFileSystem& fs, const std::string& folder) {
    MediumCheckReport report;
    CheckContext context{fs, NormalizeFolderPath(folder), report, {}};
    CheckWholeMedium(context);
    context.Finish();
    return report;
}

}  // namespace orvo
