// Brings the deliverable files in the record folders in line with the deliverable list:
// marked entries end up under their registered names in their area's record folder,
// unmarked files of the medium in their area's record folder are deleted. Files that must
// make room are saved to the work folder first; no deliverable file is lost in any row
// order.
#pragma once

namespace orvo {

class CMediaSession;

// True when every entry was handled; false after a failure (the Retry/Cancel message of the
// failing file operation has been shown; nothing is undone here).
// May change the source path of later entries (to a copy in the work folder).
bool PlaceDeliverableFiles(CMediaSession& session);

}  // namespace orvo
