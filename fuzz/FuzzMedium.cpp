#include "FuzzMedium.h"

#include <cstdio>
#include <cstdlib>

namespace orvo::fuzz {

MsgAnswer SilentPrompt::Ask(const std::string&, MsgIcon, MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel:
        case MsgButtons::RetryCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        case MsgButtons::Ok:
            break;
    }
    return MsgAnswer::Ok;
}

void AddMediumFiles(MemoryFileSystem& fs) {
    fs.AddFolder("/m/SURVEY/TISEKI/WORK/F1PROC_1");
    fs.AddFolder("/m/SURVEY/TISEKI/WORK/F1PROC_2");
    fs.AddFile("/m/SURVEY/TISEKI/WORK/F1PROC_1/P0000001.JPG", "jpeg 1");
    fs.AddFile("/m/SURVEY/TISEKI/WORK/F1PROC_1/p0000002.jpg", "jpeg 2");
    fs.AddFile("/m/SURVEY/TISEKI/WORK/F1PROC_1/標識①.JPG", "jpeg 3");
    fs.AddFile("/m/SURVEY/TISEKI/WORK/F1PROC_2/P0000001.JPG", "jpeg 4");
    fs.AddFolder("/m/SURVEY/TISEKI/WORK/F1PROC_2/SUB.JPG");
    fs.AddFile("/m/SURVEY/TISEKI/OTHER.PDF", "pdf");
    fs.AddFile("/outside.jpg", "outside the medium");
}

void AddAreas(CMediaSession& session) {
    session.SetFolderPath(kMediumFolder);
    session.AddAreaName(1, "一区");
    session.AddAreaFolder(1, "SURVEY/TISEKI/WORK/F1PROC_1");
    session.AddAreaName(2, "髙橋②");
    session.AddAreaFolder(2, "SURVEY/TISEKI/WORK/F1PROC_2");
}

std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void Violated(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace orvo::fuzz
