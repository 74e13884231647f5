// The check a conversion makes against the medium before its first change: what would stop it
// halfway (a stray file or folder at a new name, a link in the way, a missing photo, a name too
// long, too little room) is reported while the medium is still untouched.
#pragma once

#include <string>
#include <vector>

#include "core/operations/ConversionObstacle.h"

namespace orvo {

class CMediaSession;
class CPreparedPlacement;

// Every obstacle found on the loaded medium; empty when the conversion may start. `keep`,
// when given, keeps what the check of the deliverable files worked out for the placement.
std::vector<ConversionObstacle> FindConversionObstacles(CMediaSession& session,
                                                        CPreparedPlacement* keep = nullptr);

// The message telling the user why the conversion does not start, one line per obstacle.
std::string DescribeConversionObstacles(const std::string& mediaFolder,
                                        const std::vector<ConversionObstacle>& obstacles);

// FindConversionObstacles, and when there are any, shows DescribeConversionObstacles as an
// error. True when the conversion may start.
bool CheckConversion(CMediaSession& session, CPreparedPlacement* keep = nullptr);

}  // namespace orvo
