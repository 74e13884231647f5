// What `inspect` prints of a loaded medium: the editions, the two state texts, whether
// conversion and registration are enabled, the survey areas in list order and the
// deliverable rows (numbered from 1).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TerminalPrompt.h"

namespace orvo {

class CMediaSession;

// {"folder", "indexEdition", "surveyEdition", "guidelineText", "registrationText",
//  "convertEnabled", "registrationEnabled", "areas": [{"areaNo", "areaCode", "areaName",
//  "recordFolderPath"}], "deliverables": [{"row", "toRegister", "sourcePath", "areaNo",
//  "registeredName", "subtitle"}]}
nlohmann::ordered_json SessionToJson(const CMediaSession& session);

// [{"text", "icon", "buttons", "answer"}]
nlohmann::ordered_json MessagesToJson(const std::vector<AskedMessage>& messages);

// UTF-8 JSON text, keys in the order given, two-space indentation, ending in "\n". Bytes that are
// not UTF-8 (a file name from a foreign system) become U+FFFD instead of failing.
std::string DumpJson(const nlohmann::ordered_json& value);

// The same as aligned tables; `maxWidth` > 0 narrows the path and text columns to fit.
std::string SessionToText(const CMediaSession& session, int maxWidth);

// Columns of the terminal on standard output (its size, else COLUMNS, else 80), or 0 when
// standard output is not a terminal.
int TerminalColumns();

}  // namespace orvo
