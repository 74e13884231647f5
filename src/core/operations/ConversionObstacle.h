// Something on the medium that keeps a conversion from running, found before anything is
// changed.
#pragma once

#include <string>

namespace orvo {

struct ConversionObstacle {
    enum class Kind {
        StrayFile,         // a file no entry reads holds a name an entry is to be given
        NameTaken,         // a file holds the name a DTD or XSL file of the medium is renamed to
        FolderInTheWay,    // a folder (or device, FIFO, socket) holds such a name
        Link,              // a symbolic link where the conversion reads or writes
        SourceMissing,     // the file of a marked entry is not there
        SourceNotRegular,  // the file of a marked entry is a folder or a special file
        NameTooLong,       // a new name longer than the medium's file system allows
        UnusableName,      // a name from the medium that leads out of it
        SameDestination,   // two entries would be given one name
        NoSpace,           // the medium's file system has no room for what must exist at once
        FolderUnreadable,  // a record folder loading could not read: its registrations unknown
        FileUnreadable,    // a management file loading refused (too large)
        TextEncoding,      // a management file whose text the conversion cannot rewrite in its
                           // encoding (UTF-32, ISO-2022-JP, an encoding iconv does not know)
    };
    Kind kind;
    std::string path;  // absolute; for NoSpace the medium folder
};

}  // namespace orvo
