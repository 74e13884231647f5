/*
 * Supplies the fuzz targets with a small medium held in memory, files outside it, links that
 * replace parts of it, and the stop on a broken rule. The Add functions fill a MemoryFileSystem by
 * path text, so their order matters: AddLinks comes after the files it replaces or moves are in
 * place. A file added later below a replaced folder would turn the link back into a plain folder.
 * SilentPrompt keeps a run from waiting for a user.
 */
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
        // A box with Ok alone has no negative answer, so it falls through to the return below.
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
    // A folder named like a photograph: code that goes by the extension alone would take it for a
    // file.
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

// The contents differ from those in AddMediumFiles, so bytes that came in through a link can be
// told from the medium's own.
void AddOutsideFiles(MemoryFileSystem& fs) {
    fs.AddFile("/x/F1PROC_1/P0000001.JPG", "outside 1");
    fs.AddFile("/x/F1PROC_1/p0000002.jpg", "outside 2");
    fs.AddFile("/x/TISEKI/WORK/F1PROC_1/P0000001.JPG", "outside 3");
    fs.AddFile("/x/TISEKI/WORK/F1PROC_2/P0000001.JPG", "outside 4");
    fs.AddFile("/x/canary.jpg", "canary");
}

void AddLinks(MemoryFileSystem& fs, std::uint8_t choice) {
    const bool absolute = (choice & 0x08) != 0;
    const std::string work = "/m/SURVEY/TISEKI/WORK/";
    // The target of a link in `folder`: absolute, or relative to `folder`.
    const auto target = [&](const std::string& folder, const std::string& to) {
        // Needs `folder` to end in a slash: each slash after the first gives one step up. From
        // "/m/SURVEY/" to "/x/TISEKI" the result is "../../x/TISEKI".
        if (absolute) return to;
        std::string up;
        for (char c : folder.substr(1))
            if (c == '/') up += "../";
        return up + to.substr(1);
    };
    // Added before the switch, so that cases 6 and 7 move this link together with the rest of
    // TISEKI.
    if (choice & 0x10)
        fs.AddLink(work + "F1PROC_2/P0000009.JPG", target(work + "F1PROC_2/", "/x/canary.jpg"));

    // Moves TISEKI (with what is in it) to `to` and leaves a link to `to` in its place.
    const auto replaceTiseki = [&](const std::string& to) {
        const std::string from = "/m/SURVEY/TISEKI/";
        // Tree() returns a copy, so the loop may add nodes while it runs.
        // "/m/SURVEY/TISEKI/OTHER.PDF" becomes "/x/TISEKI/OTHER.PDF" when `to` is "/x/TISEKI"; a
        // file already at the new path is replaced.
        for (const auto& [path, what] : fs.Tree()) {
            if (path.compare(0, from.size(), from) != 0) continue;
            const std::string moved = to + "/" + path.substr(from.size());
            if (what[0] == 'F')
                fs.AddFile(moved, what.substr(1));
            else if (what[0] == 'L')
                fs.AddLink(moved, what.substr(1));
            else
                fs.AddFolder(moved);
        }
        // AddLink first removes the old TISEKI and everything below it, which is why the copies
        // are made before this.
        fs.AddLink("/m/SURVEY/TISEKI", target("/m/SURVEY/", to));
    };
    switch (choice & 0x07) {
        case 1:
            // Both areas now lead to the same photographs, under two different paths.
            fs.AddLink(work + "F1PROC_1", target(work, work + "F1PROC_2"));
            break;
        case 2:
            fs.AddLink(work + "F1PROC_1", target(work, "/x/F1PROC_1"));
            break;
        case 3:
            // A link to itself never arrives anywhere; following it ends in ELOOP.
            fs.AddLink(work + "F1PROC_1", absolute ? work + "F1PROC_1" : "F1PROC_1");
            break;
        case 4:
            fs.AddLink(work + "F1PROC_1/P0000001.JPG",
                       target(work + "F1PROC_1/", work + "F1PROC_2/P0000001.JPG"));
            break;
        case 5:
            fs.AddLink(work + "F1PROC_1/P0000001.JPG",
                       target(work + "F1PROC_1/", "/x/F1PROC_1/P0000001.JPG"));
            break;
        case 6:
            replaceTiseki("/m/SURVEY/TISEKI_2");
            break;
        case 7:
            replaceTiseki("/x/TISEKI");
            break;
        default:
            break;
    }
}

// The view points into the caller's buffer and is valid only as long as that is. The bytes may
// include NUL, so the size counts, not a terminator.
std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void Violated(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort() need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace orvo::fuzz
