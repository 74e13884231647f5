/*
 * Turns the text of edit options into Edit values and later carries them out on a loaded session.
 * ParseEdit looks at the form alone, so it needs no medium; ApplyEdits then checks rows and areas
 * against the session just before each change. Row numbers stay 1-based in an Edit and become
 * 0-based indices in CheckRows. Edits run in the order given, and a failure leaves the earlier
 * ones in the session.
 */
#include "Edits.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <string_view>

#include "core/base/PathOps.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"

namespace orvo {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal number of digits only, 0 to INT_MAX.
bool ParseNumber(std::string_view text, int& out) {
    // Blanks around a number are accepted, so "1, 3" parses as rows 1 and 3.
    text = Trim(text);
    if (text.empty()) return false;
    // from_chars would accept a leading minus sign; this loop turns it away first. A number above
    // INT_MAX passes here and fails below through `ec`.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at commas and keeps order and duplicates: "3,1,3" gives {3, 1, 3}. An empty piece, as in
// "1,,2" or "1,", fails the whole list, so success means at least one row.
bool ParseRows(std::string_view text, std::vector<int>& rows) {
    rows.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        int row = 0;
        // For the last piece `comma` is npos; the huge count that results is clipped by substr to
        // the end of the text.
        if (!ParseNumber(text.substr(start, comma - start), row) || row < 1) return false;
        rows.push_back(row);
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Fills `indices` with the 0-based form of the edit's rows: rows {1, 4} become {0, 3}. The count
// is read when the edit is applied, so a row added by an earlier edit can be named. On false
// `indices` may be partly filled and must not be used.
bool CheckRows(const CMediaSession& session, const Edit& edit, std::vector<int>& indices,
               std::string& error) {
    indices.clear();
    for (int row : edit.rows) {
        if (row > session.GetDeliverableCount()) {
            error = std::string(OptionName(edit.kind)) + " " + edit.argument + ": 行 " +
                    std::to_string(row) + " はありません（成果は " +
                    std::to_string(session.GetDeliverableCount()) + " 行です）。";
            return false;
        }
        indices.push_back(row - 1);
    }
    return true;
}

bool CheckArea(const CMediaSession& session, const Edit& edit, std::string& error) {
    if (session.FindAreaIndex(edit.areaNo) >= 0) return true;
    error = std::string(OptionName(edit.kind)) + " " + edit.argument + ": 測量区域No " +
            std::to_string(edit.areaNo) + " の測量区域はありません。";
    return false;
}

bool IsExistingFile(IFileSystem& fs, const std::string& path) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == FileType::File;
}

}  // namespace

const char* OptionName(EditKind kind) {
    switch (kind) {
        case EditKind::Add:
            return "--add";
        case EditKind::Mark:
            return "--mark";
        case EditKind::Unmark:
            return "--unmark";
        case EditKind::Area:
            return "--area";
        case EditKind::Subtitle:
            return "--subtitle";
    }
    return "?";
}

// On false `out` may hold a partial result; only `error` is meaningful then.
bool ParseEdit(EditKind kind, const std::string& argument, Edit& out, std::string& error) {
    out = Edit{};
    out.kind = kind;
    out.argument = argument;
    std::string_view arg = argument;
    bool ok = false;
    const char* form = "";
    switch (kind) {
        case EditKind::Add: {
            form = "AREA:PATH";
            std::size_t colon = arg.find(':');
            // The first colon separates, so the path may contain more: "3:/a:b" gives area 3 and
            // path "/a:b". An empty path is refused.
            ok = colon != std::string_view::npos && ParseNumber(arg.substr(0, colon), out.areaNo) &&
                 colon + 1 < arg.size();
            if (ok) out.text = argument.substr(colon + 1);
            break;
        }
        case EditKind::Mark:
        case EditKind::Unmark:
            form = "ROWS";
            ok = ParseRows(arg, out.rows);
            break;
        case EditKind::Area: {
            form = "ROWS=AREA";
            std::size_t eq = arg.find('=');
            ok = eq != std::string_view::npos && ParseRows(arg.substr(0, eq), out.rows) &&
                 ParseNumber(arg.substr(eq + 1), out.areaNo);
            break;
        }
        case EditKind::Subtitle: {
            form = "ROW=TEXT";
            std::size_t eq = arg.find('=');
            int row = 0;
            // The text after the first "=" is taken untrimmed and may be empty: "2=" gives row 2
            // an empty subtitle.
            ok = eq != std::string_view::npos && ParseNumber(arg.substr(0, eq), row) && row >= 1;
            if (ok) {
                out.rows = {row};
                out.text = argument.substr(eq + 1);
            }
            break;
        }
    }
    if (!ok) {
        error = std::string(OptionName(kind)) + " " + argument + ": " + form +
                " の形で指定して下さい。";
    }
    return ok;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return LexicallyNormal(path);
    std::string cwd(PATH_MAX, '\0');
    // If the current folder cannot be read, the path stays relative and is only normalised.
    if (!::getcwd(cwd.data(), cwd.size())) return LexicallyNormal(path);
    // Cuts the PATH_MAX buffer at the terminator getcwd wrote; otherwise the padding NULs would
    // end up inside the joined path.
    cwd.resize(cwd.find('\0'));
    return LexicallyNormal(JoinPath(cwd, path));
}

bool ApplyEdits(CMediaSession& session, const std::vector<Edit>& edits,
                std::vector<std::string>& warnings, std::string& error) {
    // Comes before the registration check, so a run without edits succeeds on a medium that allows
    // none.
    if (edits.empty()) return true;
    if (!session.State().registrationEnabled) {
        error = "この納品媒体では成果の追加・削除はできません。";
        return false;
    }
    std::vector<int> indices;
    for (const Edit& edit : edits) {
        switch (edit.kind) {
            case EditKind::Add: {
                // The area is checked before the file: an unknown area stops the run even when the
                // file is missing too.
                if (!CheckArea(session, edit, error)) return false;
                std::string path = AbsolutePath(edit.text);
                if (!IsExistingFile(session.fs(), path)) {
                    warnings.push_back("--add " + edit.argument +
                                       ": ファイルが見つからないため追加しません。");
                    // Leaves only the switch; the next edit still runs. The skipped file takes no
                    // row number, so a later edit counting on that row can fail in CheckRows.
                    break;
                }
                session.AddDeliverable(path, edit.areaNo, "", SplitFileName(path));
                session.RebuildRegisteredNames();
                break;
            }
            case EditKind::Mark:
            case EditKind::Unmark:
                if (!CheckRows(session, edit, indices, error)) return false;
                session.SetMark(indices, edit.kind == EditKind::Mark);
                session.RebuildRegisteredNames();
                break;
            case EditKind::Area:
                // Both checks precede the assignment, so a bad area leaves all the listed rows as
                // they were.
                if (!CheckRows(session, edit, indices, error) || !CheckArea(session, edit, error))
                    return false;
                session.AssignArea(indices, edit.areaNo);
                session.RebuildRegisteredNames();
                break;
            case EditKind::Subtitle:
                if (!CheckRows(session, edit, indices, error)) return false;
                // front() relies on ParseEdit having stored exactly one row for a subtitle.
                session.SetSubtitle(indices.front(), edit.text);
                break;
        }
    }
    return true;
}

}  // namespace orvo
