// The convert command, the same for the window, orvo-convert and the tests: the OK/Cancel
// confirmation, the medium's lock (unless the caller holds it since loading), the recovery of
// an interrupted conversion, the check that the medium is still what was loaded, the checks
// before conversion, the conversion, and the closing message on success. Every message goes
// through the session's prompt.
#pragma once

#include <functional>

namespace orvo {

class CMediaSession;
class CXmlUpdateAhead;

enum class ConvertOutcome {
    Converted,  // "変換は正常に終了しました。" was shown
    Cancelled,  // the confirmation was not answered OK; nothing was touched
    Busy,       // another program converts the medium (the message was shown)
    Changed,    // the medium is no longer what was loaded (the message named what changed):
                // load it again
    Refused,    // the checks said no, or recovery failed (they showed why)
    Failed,     // the conversion failed (it showed why) and was rolled back
    Planned     // a dry run worked out a plan that can run; nothing was touched
};

struct ConvertWorkflowOptions {
    // The caller holds the medium's lock since it loaded the medium (and recovered it then).
    bool lockHeld = false;
    // The SURV_TSK.XML parse LoadMedia prepared, if any (ConvertMedia).
    CXmlUpdateAhead* survTskAhead = nullptr;
    // Called around the conversion itself (true before, false after): a window shows that it
    // is busy.
    std::function<void(bool)> busy;
};

ConvertOutcome RunConvertWorkflow(CMediaSession& session,
                                  const ConvertWorkflowOptions& options = {});

}  // namespace orvo
