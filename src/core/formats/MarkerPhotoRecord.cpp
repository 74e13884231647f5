/*
 * Four names decide whether a record holds marker photographs, and three of them, joined to a
 * path, let the reader and the writer find the record's survey area.
 */
#include "core/formats/MarkerPhotoRecord.h"

#include "core/base/AsciiCase.h"

namespace orvo::survtsk {

bool IsMarkerPhotoRecord(std::string_view division, std::string_view deliverableDivision,
                         std::string_view subdivision, std::string_view deliverableName) {
    // A subdivision shorter than the prefix is compared whole, so it never matches.
    return EqualsIgnoreAsciiCase(division, kMarkerDivision) &&
           EqualsIgnoreAsciiCase(deliverableDivision, kMarkerDeliverableDivision) &&
           StartsWithIgnoreAsciiCase(subdivision, kMarkerSubdivisionPrefix) &&
           EqualsIgnoreAsciiCase(deliverableName, kMarkerDeliverableName);
}

std::string MakeRecordKey(std::string_view division, std::string_view deliverableDivision,
                          std::string_view subdivision) {
    // With TISEKI, WORK and F1PROC_1 the key is SURVEY/TISEKI/WORK/F1PROC_1. Case is kept, so any
    // tolerance for it is up to the lookup.
    std::string key = "SURVEY/";
    key.append(division).append("/").append(deliverableDivision).append("/").append(subdivision);
    return key;
}

}  // namespace orvo::survtsk
