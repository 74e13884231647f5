// A cadastral medium under a temporary folder, with a place outside it that the conversion
// must never touch, the convert command as a front end runs it, and whole-tree snapshots.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Cp932.h"
#include "SurvTskTestFile.h"
#include "TempFolder.h"
#include "core/io/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/MediaLoading.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo::test {

inline constexpr char kRecordFolder[] = "SURVEY/TISEKI/WORK/F1PROC_1";
inline constexpr char kConfirm[] = "納品媒体フォルダの変換を行います。";

inline std::string SjisIndexXml(const std::string& body = {}) {
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>\n"
           "<!DOCTYPE gyomudata SYSTEM \"TIND_D01.DTD\">\n"
           "<gyomudata DTD_version=\"04\"><基礎情報><適用要領基準>土木200805-01</適用要領基準>"
           "</基礎情報><業務件名等><業務名称>髙橋①" +
           body + "</業務名称></業務件名等></gyomudata>\n";
}

inline std::string SjisSurveyXml(const std::string& folder = kRecordFolder,
                                 const std::string& areaName = "一区") {
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"SURVEY01.XSL\"?>\n"
           "<!DOCTYPE SURVEY SYSTEM \"TSUR_D01.DTD\">\n"
           "<SURVEY DTD_version=\"01\"><基礎情報><適用要領基準>地籍201604-01</適用要領基準>"
           "</基礎情報><場所情報><測量区域番号>1</測量区域番号><測量区域名>" +
           areaName +
           "</測量区域名></場所情報><測量情報><測量区域No>1</測量区域No><地籍調査細区分>"
           "細部図根測量</地籍調査細区分><地籍調査記録フォルダパス名>" +
           folder + "</地籍調査記録フォルダパス名></測量情報></SURVEY>\n";
}

// Answers questions as a user who goes ahead: OK to the confirmation, Yes to the deletion
// question, Cancel to every Retry/Cancel. Records everything shown.
class GoAheadPrompt final : public IPrompt {
public:
    MsgAnswer confirm = MsgAnswer::Ok;
    MsgAnswer deletion = MsgAnswer::Yes;
    std::vector<std::string> texts;

    MsgAnswer Ask(const std::string& text, MsgIcon, MsgButtons buttons) override {
        texts.push_back(text);
        switch (buttons) {
            case MsgButtons::OkCancel:
                return confirm;
            case MsgButtons::YesNo:
                return deletion;
            case MsgButtons::RetryCancel:
                return MsgAnswer::Cancel;
            default:
                return MsgAnswer::Ok;
        }
    }
};

// The convert command of a front end over a loaded session: confirmation, checks,
// conversion. What happened, in order of the steps.
enum class RunResult { Disabled, NotConfirmed, ChecksRefused, Failed, Converted };

inline RunResult RunConvertCommand(CMediaSession& session) {
    if (!session.State().convertEnabled) return RunResult::Disabled;
    if (session.prompt().Ask(kConfirm, MsgIcon::Question, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return RunResult::NotConfirmed;
    if (!CheckBeforeConversion(session)) return RunResult::ChecksRefused;
    return ConvertMedia(session) ? RunResult::Converted : RunResult::Failed;
}

// One entry of a tree as lstat sees it: type, permission bits, and the bytes of a file or
// the target of a link.
struct TreeEntry {
    char type;  // 'f' file, 'd' folder, 'l' link, '?' other
    unsigned mode;
    std::string content;
    bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;  // relative path -> entry

inline Tree SnapshotTree(const std::string& folder) {
    namespace fs = std::filesystem;
    Tree tree;
    if (!fs::exists(fs::symlink_status(folder))) return tree;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        TreeEntry e{'?', static_cast<unsigned>(st.st_mode & 07777), {}};
        if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            e.content = ReadFile(p.string());
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.content = fs::read_symlink(p).string();
        }
        tree[fs::relative(p, folder).string()] = e;
    }
    return tree;
}

// Readable differences of two snapshots, empty when they are equal.
inline std::string TreeDiff(const Tree& before, const Tree& after) {
    std::string out;
    for (const auto& [path, e] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            out += "removed: " + path + "\n";
        else if (!(it->second == e))
            out += "changed: " + path + "\n";
    }
    for (const auto& [path, e] : after)
        if (!before.count(path)) out += "added: " + path + "\n";
    return out;
}

// A cadastral medium at "地籍201604-01" under dir/medium/ with area 1 in F1PROC_1 and the
// photos `photos` (name, content) listed in SURV_TSK.XML in that order; dir/outside/ holds a
// canary file and the photo to add; dir/work/ is the work folder.
struct CadastralMedium {
    explicit CadastralMedium(const std::vector<std::pair<std::string, std::string>>& photos = {
                                 {"TF1H1001.PDF", "photo 1"}, {"TF1H1002.PDF", "photo 2"}}) {
        MakeFolders(root + kRecordFolder);
        MakeFolders(work);
        MakeFolders(outside + "folder");
        Put("INDEX_D.XML", ToCp932(SjisIndexXml()));
        Put("TIND_D01.DTD", "<!-- old dtd -->\n");
        Put("INDE_D04.XSL", "index style");
        Put("SURVEY/SURVEY.XML", ToCp932(SjisSurveyXml()));
        Put("SURVEY/SURVEY01.XSL", "survey style");
        std::vector<TskFile> files;
        for (const auto& [name, content] : photos) {
            files.push_back({name, "杭 " + name});
            Put(std::string(kRecordFolder) + "/" + name, content);
        }
        Put("SURVEY/TISEKI/SURV_TSK.XML",
            TskDocument(RecordXml({.sub = "F1PROC_1", .files = files})));
        WriteFile(outside + "canary.pdf", "canary");
        WriteFile(outside + "folder/inside.pdf", "canary in folder");
        WriteFile(outside + "new.jpg", "new photo");
    }

    void Put(const std::string& relative, const std::string& bytes) const {
        MakeFolders(std::filesystem::path(root + relative).parent_path().string());
        WriteFile(root + relative, bytes);
    }
    std::string Get(const std::string& relative) const { return ReadFile(root + relative); }

    TempFolder dir;
    const std::string root = dir / "medium/";
    const std::string outside = dir / "outside/";
    const std::string work = dir / "work/";
};

}  // namespace orvo::test
