// SURVEY.XML: the reader as loading runs it, then the edition update as conversion runs it.
// The read never changes the medium and never takes a record folder outside it; a failed
// update leaves the file as it was; a saved file parses again and gives the same areas.
#include "FuzzMedium.h"
#include "core/base/PathOps.h"
#include "core/formats/SurveyFileHandlers.h"
#include "core/xml/XmlDrivers.h"

using namespace orvo;
using namespace orvo::fuzz;

namespace {

struct AreaRow {
    int areaNo;
    std::string code, name, folder;
    bool operator==(const AreaRow&) const = default;
};

std::vector<AreaRow> Areas(const CMediaSession& session) {
    std::vector<AreaRow> rows;
    for (const CAreaData& area : session.areas().areas())
        rows.push_back({area.areaNo, area.areaCode, area.areaName, area.recordFolderPath});
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(AsText(data, size));
    MemoryFileSystem fs;
    fs.AddFile(kSurveyPath, bytes);
    const auto listing = fs.Listing();
    SilentPrompt prompt;
    CMediaSession session(fs, prompt);
    session.SetFolderPath(kMediumFolder);

    CSurveyFileReader reader(&session, kSurveyPath);
    const bool walked = ReadXmlFile(fs, kSurveyPath, reader);
    if (walked) reader.CheckResult();
    std::string now;
    FUZZ_CHECK(fs.Get(kSurveyPath, now) && now == bytes);
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);
    for (const AreaRow& area : Areas(session)) {
        if (area.folder.empty()) continue;
        // The medium folder itself ("." or "./.") is not outside it.
        const std::string folder = JoinPath(kMediumFolder, area.folder);
        FUZZ_CHECK(IsInsideFolder(folder, kMediumFolder) ||
                   NormalizeFolderPath(LexicallyNormal(folder)) == kMediumFolder);
    }
    if (!walked) return 0;

    CSurveyFileWriter writer(&session, kSurveyPath);
    const bool saved = UpdateXmlFile(fs, kSurveyPath, writer) && writer.CheckResult();
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);
    FUZZ_CHECK(fs.Get(kSurveyPath, now));
    if (!saved) {
        FUZZ_CHECK(now == bytes);
        return 0;
    }
    XmlResult reparsed;
    FUZZ_CHECK(XmlDocument::Parse(now, kSurveyPath, reparsed));
    CMediaSession again(fs, prompt);
    CSurveyFileReader rereader(&again, kSurveyPath);
    FUZZ_CHECK(ReadXmlFile(fs, kSurveyPath, rereader));
    FUZZ_CHECK(Areas(again) == Areas(session));
    return 0;
}
