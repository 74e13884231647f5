// What the fuzz targets share: a prompt that answers nothing, a small medium in memory with
// two survey areas and their photographs, links that replace parts of it, and a check that
// stops the run on a broken rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "MemoryFileSystem.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"

namespace orvo::fuzz {

using test::MemoryFileSystem;

// Answers every question with its negative answer, as a front end without a user does.
class SilentPrompt final : public IPrompt {
public:
    MsgAnswer Ask(const std::string&, MsgIcon, MsgButtons buttons) override;
};

inline constexpr char kMediumFolder[] = "/m/";
inline constexpr char kIndexPath[] = "/m/INDEX_D.XML";
inline constexpr char kSurveyPath[] = "/m/SURVEY/SURVEY.XML";
inline constexpr char kSurvTskPath[] = "/m/SURVEY/TISEKI/SURV_TSK.XML";

// The medium's folders and the photographs of areas 1 (F1PROC_1) and 2 (F1PROC_2), with
// names in several letter cases; the management files are left to the caller.
void AddMediumFiles(MemoryFileSystem& fs);
// Areas 1 and 2 with their record folders, as SURVEY.XML would have given them.
void AddAreas(CMediaSession& session);

// The folder /x/ outside the medium, with files a link of the medium may lead to: canary.jpg,
// F1PROC_1/ with the names of area 1's photographs, and TISEKI/ with WORK/F1PROC_1/ and
// WORK/F1PROC_2/ holding photographs of those names.
void AddOutsideFiles(MemoryFileSystem& fs);

// Which part of the medium a link replaces (the low three bits of a choice byte): none, the
// record folder F1PROC_1 (to F1PROC_2 / to the outside folder's F1PROC_1 / to itself), the
// listed photograph F1PROC_1/P0000001.JPG (to F1PROC_2's / to the outside one), TISEKI (to a
// copy of it in the medium, SURVEY/TISEKI_2 / to the outside TISEKI). Bit 3 writes the target
// as an absolute path, else as one relative to the link's folder. Bit 4 adds a link named
// like a photograph, F1PROC_2/P0000009.JPG, to /x/canary.jpg. What TISEKI holds (SURV_TSK.XML
// too) moves with it.
void AddLinks(MemoryFileSystem& fs, std::uint8_t choice);

std::string_view AsText(const std::uint8_t* data, std::size_t size);

// Prints `what` and aborts, so libFuzzer keeps the input that broke the rule.
[[noreturn]] void Violated(const char* what);

}  // namespace orvo::fuzz

#define FUZZ_CHECK(cond)                            \
    do {                                            \
        if (!(cond)) ::orvo::fuzz::Violated(#cond); \
    } while (0)
