// INDEX_D.XML: the reader as loading runs it, then the edition update as conversion runs it.
// The read never changes the medium; a failed update leaves the file as it was; a saved file
// parses again and reads back with the new edition.
#include "FuzzMedium.h"
#include "core/formats/IndexFileHandlers.h"
#include "core/xml/XmlDrivers.h"

using namespace orvo;
using namespace orvo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(AsText(data, size));
    MemoryFileSystem fs;
    fs.AddFile(kIndexPath, bytes);
    const auto listing = fs.Listing();
    SilentPrompt prompt;
    CMediaSession session(fs, prompt);
    session.SetFolderPath(kMediumFolder);

    CIndexFileReader reader(&session, kIndexPath);
    const bool read = ReadXmlFile(fs, kIndexPath, reader) && reader.CheckResult();
    std::string now;
    FUZZ_CHECK(fs.Get(kIndexPath, now) && now == bytes);
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);
    if (!read) return 0;

    CIndexFileWriter writer(&session, kIndexPath);
    const bool saved = UpdateXmlFile(fs, kIndexPath, writer) && writer.CheckResult();
    FUZZ_CHECK(fs.Listing() == listing && fs.openCount() == 0);
    FUZZ_CHECK(fs.Get(kIndexPath, now));
    if (!saved) {
        FUZZ_CHECK(now == bytes);
        return 0;
    }
    XmlResult reparsed;
    FUZZ_CHECK(XmlDocument::Parse(now, kIndexPath, reparsed));
    const std::string edition = session.GetNewIndexEdition();
    if (!edition.empty()) {
        CMediaSession again(fs, prompt);
        CIndexFileReader rereader(&again, kIndexPath);
        FUZZ_CHECK(ReadXmlFile(fs, kIndexPath, rereader) && rereader.CheckResult());
        FUZZ_CHECK(again.GetIndexEdition() == edition);
    }
    return 0;
}
