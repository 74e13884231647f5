// The medium check: reads a delivery medium and reports what would make it unsound to deliver,
// each finding with a stable code. It never changes the medium, takes no lock and works on a
// read-only medium.
//
// Codes (severity):
//   xml-not-well-formed (error)        a management file that does not parse, or that the
//                                      loader refuses (an entity declaration)
//   file-unreadable (error)            a management file, DTD or record folder that cannot be
//                                      read, or a management file above the XML size limit
//   management-file-missing (error)    SURVEY/SURVEY.XML is not on the medium
//   dtd-missing (error)                the DTD the DOCTYPE names is not beside the file
//   dtd-unusable (error)               that DTD does not parse, or declares an entity (refused:
//                                      nothing it names is read)
//   dtd-invalid (error; warning for the built-in TIND_D04.DTD image)
//                                      one validity error of the file against that DTD
//   stylesheet-missing (warning)       the XSL an xml-stylesheet instruction names is missing
//   edition-mismatch (error)           INDEX_D.XML and SURVEY.XML of different guideline years,
//                                      or DTD/XSL names of the other year
//   unsafe-path (error)                a folder or file name in a management file that would
//                                      lead outside its folder (absolute, "..", a separator)
//   listed-file-missing (error)        a file SURV_TSK.XML lists is not in its record folder
//   listed-file-not-regular (error)    a listed name is a folder, a link or another special file
//   listed-twice (error)               one file listed twice
//   name-case (warning)                a listed file that is on disk only under a name in
//                                      other letter case
//   file-not-listed (warning)          a file in a record folder that SURV_TSK.XML does not list
//   name-rule (error)                  a 測量標の設置状況写真 file not named TF + area code + H1
//                                      + three-digit serial + extension
//   serial-gap (warning)               serials of one area and extension with a gap
//   format-mismatch (warning)          an extension other than the record's
//                                      地籍調査成果ファイル形式
//   record-folder-missing (error)      an area's record folder is missing, or a marker photo
//                                      record names a folder no area has
//   machine-dependent-character (warning)
//                                      text of a management file outside JIS X 0208
//
// A hostile file can make millions of findings of one code. Of each code in each file the first
// kMaxFindingsOfOneKind are kept; one more finding of that code and file, right after them,
// stands for the rest and says how many there are (CheckFinding::omitted).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvo {

class IFileSystem;

enum class FindingSeverity { Error, Warning };

struct CheckFinding {
    FindingSeverity severity = FindingSeverity::Error;
    std::string code;
    std::string file;  // relative to the medium, "/" separators
    long line = 0;     // 0: none
    std::string message;
    // 0 for a finding of its own; else it stands for this many findings left out.
    std::size_t omitted = 0;
};

inline constexpr std::size_t kMaxFindingsOfOneKind = 1000;

struct MediumCheckReport {
    bool mediumFound = false;  // INDEX_D.XML is at the folder's root
    std::vector<CheckFinding> findings;
    // The numbers of findings, those left out included.
    int errors() const;
    int warnings() const;
};

// Checks the medium at `folder` through `fs` (its medium root is set to the folder, so a
// CMediumFileSystem confines every read to the medium). Only reads.
MediumCheckReport CheckMedium(IFileSystem& fs, const std::string& folder);

const char* ToString(FindingSeverity severity);  // "error", "warning"

}  // namespace orvo
