// The files loading read from a medium, each as it found it: what a front end that loaded the
// medium earlier compares with the medium before it converts (LoadedMediumCheck.h).
#pragma once

#include <string>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo {

// A management file as loading found it. `stat.type` None: nothing was there.
struct LoadedFile {
    std::string path;  // absolute, the name as it resolved on the medium; empty: not looked for
    FileStat stat;
};

struct LoadedFiles {
    LoadedFile index;    // INDEX_D.XML
    LoadedFile survey;   // SURVEY/SURVEY.XML
    LoadedFile survTsk;  // SURVEY/TISEKI/SURV_TSK.XML
    // The file of each row loading added (rows 0, 1, ..., their source paths as loaded), as
    // loading found it.
    std::vector<FileStat> deliverables;
};

}  // namespace orvo
