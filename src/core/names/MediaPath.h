// Names of a medium on a case-sensitive file system. Media are made on a file system that
// ignores letter case, so a name resolves to the entry that equals it ignoring ASCII case when
// the exact name is absent, and a name that exists in another case counts as existing.
// A symbolic link is not a file or folder of a medium: no name resolves to one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/StringMap.h"
#include "core/sys/FileSystem.h"

namespace orvo {

// One listing of a folder, for resolving many names in it with a single ListFolder. The
// listing is a snapshot: entries created or removed afterwards are not seen unless recorded
// with Add and Remove.
class CFolderIndex {
public:
    // `folder` is a folder path ("/" at the end optional); "" is the current folder.
    CFolderIndex(IFileSystem& fs, std::string_view folder);

    // errno of the listing; 0 when the folder was listed.
    int error() const { return error_; }
    // The folder path as given, normalised to end in "/" (or "").
    const std::string& folder() const { return folder_; }

    // The entry `name` refers to: `name` itself when present, otherwise the smallest entry
    // (bytewise) that equals it ignoring ASCII case; empty when there is none. A symbolic
    // link is not an entry of the medium: it is never the answer, so a link named exactly
    // `name` gives way to a folder or file that differs from it in case only.
    std::string Find(std::string_view name) const;
    // folder() + Find(name), or folder() + name when nothing matches.
    std::string Resolve(std::string_view name) const;

    // True when Find(name) is not empty.
    bool Contains(std::string_view name) const;
    // True when an entry is named exactly `name` (a link too).
    bool HasExactly(std::string_view name) const;

    // Calls visit(entry, type) for every entry whose name equals `name` ignoring ASCII case,
    // `name` itself and links included.
    template <class Visit>
    void ForEachCaseVariant(std::string_view name, Visit visit) const {
        const Group* group = GroupOf(name);
        if (!group) return;
        visit(std::string_view(group->first.name), group->first.type);
        for (const Entry& entry : group->more) visit(std::string_view(entry.name), entry.type);
    }

    // The type the listing gave the entry named exactly `name` (as lstat sees it: a link is
    // Link); None when there is no such entry or it was added without a type.
    FileType TypeOf(std::string_view name) const;

    // What TypeOf(name) and Find(name) answer, and the type of the entry Find names, from
    // one look-up.
    struct Lookup {
        FileType exactType = FileType::None;  // TypeOf(name)
        std::string_view found;               // Find(name); valid until the index changes
        FileType foundType = FileType::None;  // TypeOf(found)
    };
    Lookup Look(std::string_view name) const;

    // Records an entry created or removed since the listing.
    void Add(const std::string& name, FileType type = FileType::None);
    void Remove(std::string_view name);

private:
    struct Entry {
        std::string name;
        FileType type = FileType::None;
    };
    // The entries whose names are equal ignoring ASCII case (nearly always just one).
    struct Group {
        Entry first;
        std::vector<Entry> more;
        const Entry* Named(std::string_view name) const;
    };

    const Group* GroupOf(std::string_view name) const;
    // The entry Find answers with, or null.
    const Entry* Pick(std::string_view name) const;
    static const Entry* Pick(const Group& group, std::string_view name);

    std::string folder_;
    int error_ = 0;
    // By the lower-cased name.
    StringMap<Group> groups_;
};

// `folder` joined with `relative` ("/"-separated), each component resolved in turn as
// CFolderIndex::Find does (a link is never chosen). Components from the first one that
// matches nothing on are appended as given, so a new file in an existing folder keeps its own
// name. Costs one lstat when the exact path exists and does not end in a link; a link on the
// way is the file system's to refuse (CMediumFileSystem fails that lstat, and every component
// is looked at then).
std::string ResolveMediaPath(IFileSystem& fs, std::string_view folder, std::string_view relative);

// `path` with its last component resolved as above (never to a link); the folder part is
// taken as it is.
std::string ResolveFileName(IFileSystem& fs, const std::string& path);

// True when writing below the folder `path` could leave the medium at `media`: `path` is not
// inside `media`, or one of its components below `media` (the last one included) is a
// symbolic link. Components from the first missing one on are not looked at.
bool LeadsThroughLink(IFileSystem& fs, std::string_view media, std::string_view path);
// What makes LeadsThroughLink true: the first component below `media` that is a link (without
// a trailing "/"), or `path` itself when it is not inside `media`; "" when none.
std::string FindLinkOnTheWay(IFileSystem& fs, std::string_view media, std::string_view path);

}  // namespace orvo
