// SURV_TSK.XML files for the reader's and writer's tests: records built from a few values,
// written in CP932 under a temporary medium, with the session that owns the medium's lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Cp932.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/io/FileSystem.h"
#include "core/model/MediaSession.h"

namespace orvo::test {

inline const std::string kPhoto = "測量標の設置状況写真";

// One 成果ファイル情報; `subtitle` "-" leaves the subtitle element out, `name` "-" the name.
struct TskFile {
    std::string name;
    std::string subtitle;
};

// One 地籍調査成果情報 as written in the source file. Empty `format` / `software` leave the
// element out; `extra` is markup placed after the files.
struct TskRecord {
    std::string sub = {};
    std::vector<TskFile> files = {};
    std::string format = "PDF";
    std::string software = {};
    std::string name = kPhoto;
    std::string div = "TISEKI";
    std::string dd = "WORK";
    std::string extra = {};
};

inline std::string Element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
}

inline std::string FileXml(const TskFile& f) {
    std::string xml = "<成果ファイル情報>";
    if (f.name != "-") xml += Element("地籍調査成果ファイル名", f.name);
    if (f.subtitle != "-") xml += Element("地籍調査成果ファイル名副題", f.subtitle);
    return xml + "</成果ファイル情報>\n";
}

inline std::string RecordXml(const TskRecord& r) {
    std::string xml = "<地籍調査成果情報>\n" + Element("地籍調査区分フォルダ名", r.div) +
                      Element("地籍調査成果区分フォルダ名", r.dd) +
                      Element("地籍調査細区分フォルダ名", r.sub) +
                      Element("地籍調査成果名称", r.name);
    if (!r.format.empty()) xml += Element("地籍調査成果ファイル形式", r.format);
    if (!r.software.empty()) xml += Element("地籍調査成果作成ソフトウェア名", r.software);
    xml += "\n";
    for (const TskFile& f : r.files) xml += FileXml(f);
    return xml + r.extra + "</地籍調査成果情報>\n";
}

// A whole file in CP932, declared Shift_JIS, with `body` inside the document element.
inline std::string TskDocument(const std::string& body, const std::string& root = "SURV_DATA") {
    return ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<" + root + ">\n" + body +
                   "</" + root + ">\n");
}

// A medium in a temporary folder (under "medium/", so that "outside" is a real place), with
// areas 1 and 2 in F1PROC_1 and F1PROC_2 and a session owning its lists.
class TskMedium {
public:
    explicit TskMedium(IFileSystem& fs = RealFileSystem()) : session(fs, prompt) {
        MakeFolders(root() + "SURVEY/TISEKI/WORK");
        AddArea(1, "SURVEY/TISEKI/WORK/F1PROC_1");
        AddArea(2, "SURVEY/TISEKI/WORK/F1PROC_2");
    }

    void AddArea(int areaNo, const std::string& folder) {
        session.AddAreaName(areaNo, "区域" + std::to_string(areaNo));
        session.AddAreaFolder(areaNo, folder);
    }
    std::string root() const { return temp / "medium/"; }
    std::string tskPath() const { return root() + "SURVEY/TISEKI/SURV_TSK.XML"; }
    void WriteTsk(const std::string& bytes) const { WriteFile(tskPath(), bytes); }
    // Creates a file (and its folders) below the medium.
    std::string Touch(const std::string& relative) const {
        const std::string path = root() + relative;
        MakeFolders(path.substr(0, path.rfind('/')));
        WriteFile(path, "x");
        return path;
    }

    TempFolder temp;
    ScriptedPrompt prompt;
    CMediaSession session;
};

}  // namespace orvo::test
