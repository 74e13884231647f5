// SURV_TSK.XML read as loading runs it (streamed, record by record), on a medium with two
// areas and their photographs. The read never changes the medium, every entry it adds is an
// existing file of the record folder of the entry's area, and it adds exactly what a read of
// the whole tree adds.
#include "FuzzMedium.h"
#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/formats/SurvTskFileReader.h"
#include "core/operations/MediaLoading.h"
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
    const bool streamed = ReadSurvTskFile(kSurvTskPath, session);

    CMediaSession treeSession(fs, prompt);
    AddAreas(treeSession);
    CSurvTskFileReader reader(&treeSession, kSurvTskPath);
    const bool tree = ReadXmlFile(fs, kSurvTskPath, reader) && reader.CheckResult();
    FUZZ_CHECK(streamed == tree);
    const auto& items = session.deliverables().items();
    const auto& treeItems = treeSession.deliverables().items();
    FUZZ_CHECK(items.size() == treeItems.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        FUZZ_CHECK(items[i].sourcePath == treeItems[i].sourcePath &&
                   items[i].areaNo == treeItems[i].areaNo &&
                   items[i].registeredName == treeItems[i].registeredName &&
                   items[i].subtitle == treeItems[i].subtitle);
    }

    std::string now;
    FUZZ_CHECK(fs.Get(kSurvTskPath, now) && now == bytes);
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);

    for (const SEIKAITEM& item : session.deliverables().items()) {
        std::string code, name, folder;
        FUZZ_CHECK(session.GetAreaInfo(item.areaNo, code, name, folder));
        FUZZ_CHECK(EqualsIgnoreAsciiCase(SplitFolder(item.sourcePath),
                                         NormalizeFolderPath(kMediumFolder + folder)));
        FileStat st;
        FUZZ_CHECK(fs.Stat(item.sourcePath, st) == 0 && st.type == FileType::File);
        FUZZ_CHECK(item.toRegister);
    }
    return 0;
}
