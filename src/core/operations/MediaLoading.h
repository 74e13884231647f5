// Loading a delivery medium into a session: INDEX_D.XML, then SURVEY/SURVEY.XML, then (for
// the cadastral guideline only) SURVEY/TISEKI/SURV_TSK.XML, each level only when the level
// above was read. Loading shows no message; what it found shows in the session's state.
// Fixed names of the medium resolve ignoring ASCII case.
#pragma once

#include <string>

namespace orvo {

class CMediaSession;
class CXmlUpdateAhead;
struct LoadProblem;

// `survTskAhead`, when given, is prepared (CXmlUpdateAhead::Prepare) with the SURV_TSK.XML
// about to be read, so that a conversion run straight after the load (ConvertMedia) finds
// the file parsed for its update while the load went on.

// Empties the editions and both lists, then reads the medium at session.folderPath().
void LoadMediaFolder(CMediaSession& session, CXmlUpdateAhead* survTskAhead = nullptr);
// Reads SURVEY.XML in `folder` (and TISEKI below it for cadastral media).
bool LoadSurveyFolder(CMediaSession& session, const std::string& folder,
                      CXmlUpdateAhead* survTskAhead = nullptr);
// Reads SURV_TSK.XML in `folder`; true when the file is absent.
bool LoadTisekiFolder(CMediaSession& session, const std::string& folder,
                      CXmlUpdateAhead* survTskAhead = nullptr);

// One reader each: true when the driver and the handler's CheckResult both succeed.
bool ReadIndexFile(const std::string& path, CMediaSession& session);
bool ReadSurveyFile(const std::string& path, CMediaSession& session);
bool ReadSurvTskFile(const std::string& path, CMediaSession& session,
                     const std::string* bytes = nullptr);

// The whole load as a front end runs it: sets the folder (also as the medium root of the
// session's file system, IFileSystem::SetMediumRoot), LoadMediaFolder, drops areas without a
// record folder and selects the first, rebuilds the registered names.
void LoadMedia(CMediaSession& session, const std::string& folder,
               CXmlUpdateAhead* survTskAhead = nullptr);

// The message telling the user what loading could not read (CMediaSession::loadProblems).
std::string DescribeLoadProblem(const LoadProblem& problem, const std::string& mediaFolder);

}  // namespace orvo
