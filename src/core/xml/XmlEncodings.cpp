#include "core/xml/XmlEncodings.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <mutex>

#include "core/xml/Cp932Codec.h"

namespace orvo {
namespace {

// libxml2 upper-cases alias names on registration and lookup, so one spelling per name covers
// every letter case; the usual spellings are listed anyway.
constexpr const char* kShiftJisNames[] = {
    "Shift_JIS", "SHIFT_JIS",  "shift_jis", "Shift-JIS",   "SJIS",       "MS_Kanji",
    "MS-Kanji",  "csShiftJIS", "x-sjis",    "Windows-31J", "x-ms-cp932", "MS932",
};

bool g_cp932 = false;

void Prepare() {
    xmlInitParser();
    // The table converter serves CP932 where iconv offers it, with the same mapping.
    RegisterCp932Codec();
    // Only alias when the converter knows CP932; otherwise Shift_JIS keeps its own meaning.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler("CP932");
    if (!handler) return;
    xmlCharEncCloseFunc(handler);
    for (const char* name : kShiftJisNames) {
        if (xmlAddEncodingAlias("CP932", name) != 0) return;
    }
    g_cp932 = true;
}

std::once_flag g_once;

}  // namespace

void EnsureXmlLibraryReady() {
    std::call_once(g_once, Prepare);
}

bool ShiftJisReadsAsCp932() {
    EnsureXmlLibraryReady();
    return g_cp932;
}

}  // namespace orvo
