// A cadastral medium under a temporary folder, with a place outside it that the conversion
// must never touch, the convert command as a front end runs it, and whole-tree snapshots.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FaultyFileSystem.h"
#include "GoAheadPrompt.h"
#include "ManagementXml.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionWorkflow.h"
#include "core/operations/MediaLoading.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo::test {

inline constexpr char kRecordFolder[] = "SURVEY/TISEKI/WORK/F1PROC_1";
inline constexpr char kSecondRecordFolder[] = "SURVEY/TISEKI/WORK/F1PROC_2";
inline constexpr char kConfirm[] = "納品媒体フォルダの変換を行います。";

// A session over a fault-injecting file system whose retries do not wait, as the scenarios
// drive it: `auto& [fs, prompt, session] = faulty;` then faults, LoadMedia, commands.
struct FaultySession {
    explicit FaultySession(const std::string& work) : session(fs, prompt, work) {
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    }
    FaultyFileSystem fs;
    GoAheadPrompt prompt;
    CMediaSession session;
};

// The convert command of the front ends (RunConvertWorkflow) over a loaded session: what
// happened, in order of the steps.
enum class RunResult { Disabled, NotConfirmed, ChecksRefused, Failed, Converted };

inline RunResult RunConvertCommand(CMediaSession& session) {
    if (!session.State().convertEnabled) return RunResult::Disabled;
    switch (RunConvertWorkflow(session)) {
        case ConvertOutcome::Converted:
            return RunResult::Converted;
        case ConvertOutcome::Cancelled:
            return RunResult::NotConfirmed;
        case ConvertOutcome::Failed:
            return RunResult::Failed;
        default:
            return RunResult::ChecksRefused;
    }
}

// A cadastral medium at "地籍201604-01" under dir/medium/ with area 1 in F1PROC_1 and the
// photos `photos` (name, content) listed in SURV_TSK.XML in that order, and when
// `secondArea` has photos, area 2 in F1PROC_2 with those after them; dir/outside/ holds a
// canary file and the photo to add; dir/work/ is the work folder.
struct CadastralMedium {
    using Photos = std::vector<std::pair<std::string, std::string>>;
    explicit CadastralMedium(const Photos& photos = {{"TF1H1001.PDF", "photo 1"},
                                                     {"TF1H1002.PDF", "photo 2"}},
                             const Photos& secondArea = {}) {
        MakeFolders(root + kRecordFolder);
        MakeFolders(work);
        MakeFolders(outside + "folder");
        Put("INDEX_D.XML", ToCp932(IndexXml()));
        Put("TIND_D01.DTD", "<!-- old dtd -->\n");
        Put("INDE_D04.XSL", "index style");
        SurveyValues survey;
        if (!secondArea.empty()) survey.areas.push_back({2, "二区", kSecondRecordFolder});
        Put("SURVEY/SURVEY.XML", ToCp932(SurveyXml(survey)));
        Put("SURVEY/SURVEY01.XSL", "survey style");
        std::string records;
        for (const auto& [folder, list] :
             {std::pair{kRecordFolder, &photos}, std::pair{kSecondRecordFolder, &secondArea}}) {
            if (list->empty() && folder != kRecordFolder) continue;
            std::vector<TskFile> files;
            for (const auto& [name, content] : *list) {
                files.push_back({name, "杭 " + name});
                Put(std::string(folder) + "/" + name, content);
            }
            const std::string_view path(folder);
            records +=
                RecordXml({.sub = std::string(path.substr(path.rfind('/') + 1)), .files = files});
        }
        Put("SURVEY/TISEKI/SURV_TSK.XML", TskDocument(records));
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
