// Conversion of test text between UTF-8 and Windows-31J (CP932), the bytes of management
// files made on Windows, through the C library's iconv. Both throw std::runtime_error when
// the text cannot be converted, so a fixture is never silently mangled.
#pragma once

#include <string>
#include <string_view>

namespace orvo::test {

std::string ToCp932(std::string_view utf8);
std::string FromCp932(std::string_view cp932);

}  // namespace orvo::test
