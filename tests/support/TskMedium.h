// A medium in a temporary folder for the tests of SURV_TSK.XML, with the session that owns its
// lists; the file itself is built with ManagementXml.h.
#pragma once

#include <string>

#include "ManagementXml.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"

namespace orvo::test {

// The medium lies under "medium/", so that "outside" is a real place; areas 1 and 2 have
// the record folders F1PROC_1 and F1PROC_2.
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
