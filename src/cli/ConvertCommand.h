// The window's convert command on a loaded medium: the OK/Cancel confirmation, the checks
// before conversion, the conversion, and the closing message on success. Every message goes
// through the session's prompt.
#pragma once

namespace orvo {

class CMediaSession;

enum class ConvertOutcome {
    Converted,  // "変換は正常に終了しました。" was shown
    Cancelled,  // the confirmation was not answered OK; nothing was touched
    Refused,    // the checks before conversion said no (they showed why)
    Failed      // the conversion failed (it showed why); the medium may be partly converted
};

ConvertOutcome RunConvertCommand(CMediaSession& session);

const char* ToString(ConvertOutcome outcome);

}  // namespace orvo
