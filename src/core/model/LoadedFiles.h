// The files loading read from a medium, each as it found it: what a front end that loaded the
// medium earlier compares with the medium before it converts (LoadedMediumCheck.h).
#pragma once

#include <vector>

#include "core/io/FileSystem.h"

namespace orvo {

// A file as loading found it: `path` absolute, the name as it resolved on the medium;
// `stat.type` None when nothing was there.
using LoadedFile = StatOfFile;

struct LoadedFiles {
    LoadedFile index;    // INDEX_D.XML
    LoadedFile survey;   // SURVEY/SURVEY.XML; path empty when loading did not get that far
    LoadedFile survTsk;  // SURVEY/TISEKI/SURV_TSK.XML; path empty when not looked for
    std::vector<LoadedFile> deliverables;  // the files SURV_TSK.XML lists, in row order
};

}  // namespace orvo
