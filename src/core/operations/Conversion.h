// The conversion of a loaded medium to the 2017 guideline editions, in place: editions,
// DTD and style sheet names, the built-in DTD, and for cadastral media the deliverable
// files and SURV_TSK.XML. Every change goes through a journal on the medium (CJournal): the
// conversion finishes, or the first failing step (or Cancel) shows its message, every change
// is undone and the user is told the medium is as it was. The steps below ConvertMedia
// change the medium directly and serve tests.
#pragma once

#include <memory>
#include <string>

namespace orvo {

class CMediaSession;
class CXmlUpdateAhead;
struct SurvTskAhead;

// The new SURV_TSK.XML of a conversion, worked out on a second thread from the marks as they
// are when it starts, so that the work overlaps what runs before ConvertMedia (the checks
// before the conversion). Nothing is written before ConvertMedia; the marks, areas and
// subtitles must not change between Start and ConvertMedia. Unused, it is dropped.
class CConversionAhead {
public:
    CConversionAhead() noexcept;
    ~CConversionAhead();
    CConversionAhead(const CConversionAhead&) = delete;
    CConversionAhead& operator=(const CConversionAhead&) = delete;

    // Starts the work for the loaded medium of `session`; `prepared` as for ConvertMedia.
    // Does nothing for a medium without SURV_TSK.XML work (ConvertMedia then does it itself).
    void Start(CMediaSession& session, CXmlUpdateAhead* prepared);

private:
    friend bool ConvertMedia(CMediaSession& session, CConversionAhead& ahead);
    std::unique_ptr<SurvTskAhead> early_;
};

// The whole conversion, all or nothing; true on success. `survTskAhead`, when given, is the
// one LoadMedia prepared: its parse of SURV_TSK.XML is used when it is for the file converted
// and the file still holds the bytes parsed.
bool ConvertMedia(CMediaSession& session, CXmlUpdateAhead* survTskAhead = nullptr);
// The same with the SURV_TSK.XML work started earlier.
bool ConvertMedia(CMediaSession& session, CConversionAhead& ahead);
// The steps of the conversion on the session's file system and work folder as they are,
// without a journal: what ConvertMedia runs inside its transaction, and what a dry run runs
// on a file system that only records the changes.
bool RunConversionSteps(CMediaSession& session);
bool ConvertIndexFile(CMediaSession& session, const std::string& path);
bool ConvertSurveyFolder(CMediaSession& session, const std::string& path);
bool ConvertSurveyFile(CMediaSession& session, const std::string& path);
bool ConvertTisekiFolder(CMediaSession& session, const std::string& path);
bool WriteSurvTskFile(CMediaSession& session, const std::string& path);

}  // namespace orvo
