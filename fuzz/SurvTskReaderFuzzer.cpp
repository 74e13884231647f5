// SURV_TSK.XML read as loading runs it (streamed, record by record), on a medium with two
// areas and their photographs, confined as loading confines it. The read never changes the
// medium or anything outside it, every entry it adds is an existing file of the record folder
// of the entry's area reached through no link, and it adds exactly what a read of the whole
// tree adds.
//
// Input: the file. A last byte below 0x20 other than TAB, LF and CR is no part of it: it
// chooses links that replace parts of the medium (AddLinks).
#include "FuzzMedium.h"
#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/formats/SurvTskFileReader.h"
#include "core/operations/MediaLoading.h"
#include "core/xml/XmlDrivers.h"

using namespace orvo;
using namespace orvo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(AsText(data, size));
    std::uint8_t links = 0;
    if (!bytes.empty()) {
        const auto last = static_cast<std::uint8_t>(bytes.back());
        if (last < 0x20 && last != '\t' && last != '\n' && last != '\r') {
            links = last;
            bytes.pop_back();
        }
    }
    MemoryFileSystem fs;
    AddMediumFiles(fs);
    AddOutsideFiles(fs);
    fs.AddFile(kSurvTskPath, bytes);
    AddLinks(fs, links);
    FUZZ_CHECK(fs.SetMediumRoot(kMediumFolder) == 0);
    const auto before = fs.Tree();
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

    FUZZ_CHECK(fs.Tree() == before && fs.openCount() == 0);

    for (const SEIKAITEM& item : session.deliverables().items()) {
        std::string code, name, folder;
        FUZZ_CHECK(session.GetAreaInfo(item.areaNo, code, name, folder));
        FUZZ_CHECK(EqualsIgnoreAsciiCase(SplitFolder(item.sourcePath),
                                         NormalizeFolderPath(kMediumFolder + folder)));
        // A listed photograph or record folder that is a link counts as missing.
        FUZZ_CHECK(!fs.PassesLink(item.sourcePath));
        FileStat st;
        FUZZ_CHECK(fs.Stat(item.sourcePath, st) == 0 && st.type == FileType::File);
        FUZZ_CHECK(item.toRegister);
    }
    return 0;
}
