// What a loaded medium is and what can be done with it, derived from the survey edition and
// the number of survey areas. Front ends only show it.
#pragma once

#include <string>

namespace orvo {

enum class MediaKind { NoMedium, Convertible, AlreadyConverted, Unsupported };

struct MediaState {
    MediaKind kind = MediaKind::NoMedium;
    std::string guidelineText;     // control 1014
    std::string registrationText;  // control 1020
    bool convertEnabled = false;   // control 1, "変換"
    bool registrationEnabled = false;
};

MediaState ComputeMediaState(const std::string& surveyEdition, int areaCount);

}  // namespace orvo
