// The last-write time the built-in TIND_D04.DTD gets: 2016-10-21 19:48:50 local time.
#pragma once

#include <ctime>

namespace orvo::test {

inline std::time_t PublishedDtdTime() {
    std::tm t{};
    t.tm_year = 116, t.tm_mon = 9, t.tm_mday = 21, t.tm_hour = 19, t.tm_min = 48, t.tm_sec = 50;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace orvo::test
