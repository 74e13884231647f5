// The conversion of a loaded medium to the 2017 guideline editions, in place: editions,
// DTD and style sheet names, the built-in DTD, and for cadastral media the deliverable
// files and SURV_TSK.XML. The first failing step shows its message and stops; nothing done
// so far is undone.
#pragma once

#include <string>

namespace orvo {

class CMediaSession;

// The whole conversion; true on success.
bool ConvertMedia(CMediaSession& session);
bool ConvertIndexFile(CMediaSession& session, const std::string& path);
bool ConvertSurveyFolder(CMediaSession& session, const std::string& path);
bool ConvertSurveyFile(CMediaSession& session, const std::string& path);
bool ConvertTisekiFolder(CMediaSession& session, const std::string& path);
bool WriteSurvTskFile(CMediaSession& session, const std::string& path);

}  // namespace orvo
