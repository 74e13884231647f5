// The checks before a conversion touches the medium: the folder is writable, every file to
// be registered exists, and the user agrees once to deleting unregistered files of the
// medium. Shows its own messages through the session's prompt.
#pragma once

namespace orvo {

class CMediaSession;

// True when the conversion may start.
bool CheckBeforeConversion(CMediaSession& session);

}  // namespace orvo
