// Whether a medium is still what a session loaded. Loading keeps each file it read
// (CMediaSession::loadedFiles): INDEX_D.XML, SURVEY.XML, SURV_TSK.XML and the deliverable
// files SURV_TSK.XML lists. Before a conversion, under the medium's lock and after recovery,
// the front end compares them with the medium: the window may have loaded it long before, and
// another program may have converted or edited it since. Converting the rows of another
// medium would delete and rename the wrong files.
#pragma once

#include <string>
#include <vector>

namespace orvo {

class CMediaSession;

// Shown when the medium changed since it was loaded; the changed files follow.
inline constexpr const char* kMediumChangedSinceLoad =
    "読み込んだ後に納品媒体フォルダが変更されました。変換は行っていません。";

// The loaded files that are not as loading found them: another entry (device, inode), another
// size or modification time, gone, or there where nothing was; a management file also when its
// name now resolves to another entry (ASCII case ignored). Absolute paths, in loading's order.
std::vector<std::string> FindChangesSinceLoad(CMediaSession& session);

// The message telling the user that the medium changed since it was loaded, naming the first
// of the changed files.
std::string DescribeChangesSinceLoad(const std::string& mediaFolder,
                                     const std::vector<std::string>& changed);

// FindChangesSinceLoad; when anything changed, shows DescribeChangesSinceLoad as an error.
// True when the medium is as it was loaded.
bool CheckUnchangedSinceLoad(CMediaSession& session);

}  // namespace orvo
