// The built-in TIND_D04.DTD image: the index file's document type definition as published
// in April 2013, stored as UTF-16 little-endian text with a byte-order mark and CRLF line
// ends. The build compiles it from resources/TIND_D04.DTD.
#pragma once

#include <string_view>

namespace orvo {

// The image bytes; static storage, never empty.
std::string_view BuiltInDtdImage();

}  // namespace orvo
