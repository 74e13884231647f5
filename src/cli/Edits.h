// The edits of `orvo-convert convert`: the window's list commands given on the command line.
//
//   --add AREA:PATH      add a file to area AREA (the add-files command)
//   --mark ROWS          mark rows for registration ("登録対象成果に設定")
//   --unmark ROWS        unmark rows ("登録対象から解除")
//   --area ROWS=AREA     assign rows to an area (the area combo box)
//   --subtitle ROW=TEXT  set a row's subtitle (the subtitle box)
//
// ROWS is a comma-separated list of row numbers from 1, as `inspect` prints them; added rows
// continue the numbering. Parsing checks the form only; rows and areas are checked against
// the loaded medium when the edits are applied.
#pragma once

#include <string>
#include <vector>

namespace orvo {

class CMediaSession;

enum class EditKind { Add, Mark, Unmark, Area, Subtitle };

struct Edit {
    EditKind kind = EditKind::Mark;
    std::string argument;   // as given, for messages
    std::vector<int> rows;  // from 1; one for Subtitle
    int areaNo = 0;         // Add, Area
    std::string text;       // Add: the path; Subtitle: the subtitle
};

// The option name of an edit kind ("--add", ...).
const char* OptionName(EditKind kind);

// Parses the argument of one edit option. False with a message in `error` when malformed.
bool ParseEdit(EditKind kind, const std::string& argument, Edit& out, std::string& error);

// Applies the edits in order to a loaded medium, each as the window's command does it, the
// registered names recomputed after each but a subtitle change. A file to add that is not an
// existing file is skipped with a warning (as the add-files command takes only existing
// files); relative paths are taken from the current folder. Stops at the first edit that
// names a row or area the medium does not have, or when the medium allows no registration
// edits, with a message in `error`. Only the session changes, never a file.
bool ApplyEdits(CMediaSession& session, const std::vector<Edit>& edits,
                std::vector<std::string>& warnings, std::string& error);

// `path` made absolute against the current folder and normalised lexically.
std::string AbsolutePath(const std::string& path);

}  // namespace orvo
