// SURV_TSK.XML updated as conversion runs it, from a fixed deliverable list: three marked
// photographs of two areas and one unmarked. A failed update leaves the file as it was and
// no temporary file behind; a saved file parses again.
#include "FuzzMedium.h"
#include "core/formats/SurvTskFileWriter.h"
#include "core/xml/XmlDrivers.h"

using namespace orvo;
using namespace orvo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(AsText(data, size));
    MemoryFileSystem fs;
    AddMediumFiles(fs);
    fs.AddFile(kSurvTskPath, bytes);
    const auto listing = fs.Listing();
    SilentPrompt prompt;
    CMediaSession session(fs, prompt);
    AddAreas(session);
    const std::string work = "/m/SURVEY/TISEKI/WORK/";
    session.AddDeliverable(work + "F1PROC_1/P0000001.JPG", 1, "P0000001.JPG", "北東の標");
    session.AddDeliverable(work + "F1PROC_1/p0000002.jpg", 1, "P0000002.JPG", "");
    session.AddDeliverable(work + "F1PROC_2/P0000001.JPG", 2, "P0000001.JPG", "①～㈱ & <髙>");
    session.AddDeliverable(work + "F1PROC_1/標識①.JPG", 1, "", "登録しない");
    session.SetMark({3}, false);

    CSurvTskFileWriter writer(&session, kSurvTskPath);
    FUZZ_CHECK(writer.PendingCount() == 3);
    const bool saved = UpdateXmlFile(fs, kSurvTskPath, writer);
    if (saved) writer.CheckResult();
    std::string now;
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);
    FUZZ_CHECK(fs.Get(kSurvTskPath, now));
    if (!saved) {
        FUZZ_CHECK(now == bytes);
        return 0;
    }
    XmlResult reparsed;
    FUZZ_CHECK(XmlDocument::Parse(now, kSurvTskPath, reparsed));
    return 0;
}
