// The part of the medium check that compares SURV_TSK.XML with the record folders: listed
// files, files nobody listed, the marker-photo naming rule and its serials, file formats, and
// record folders that are missing or belong to no survey area. Internal to the check.
#pragma once

#include <string>

namespace orvo {

class CAreaList;
class XmlDocument;
struct CheckContext;

// `areas`: the survey areas of SURVEY.XML (those with a record folder are checked).
// `survTsk`: the parsed SURV_TSK.XML, or null when it is absent or could not be read;
// `survTskFile` its path relative to the medium; `tisekiFolder` the folder it lies in,
// relative to the medium and ending in "/". When SURV_TSK.XML is there but could not be read
// (`survTskUnread`), what it lists is unknown: files are not reported as unlisted.
void CheckRecordFolders(CheckContext& context, const CAreaList& areas, const XmlDocument* survTsk,
                        bool survTskUnread, const std::string& survTskFile,
                        const std::string& tisekiFolder);

}  // namespace orvo
