// Conversion of test text between UTF-8 and the encodings management files come in, through
// the C library's iconv: Windows-31J (CP932), the bytes of files made on Windows, and UTF-16.
// They throw std::runtime_error when the text cannot be converted, so a fixture is never
// silently mangled.
#pragma once

#include <string>
#include <string_view>

namespace orvo::test {

std::string ToCp932(std::string_view utf8);
std::string FromCp932(std::string_view cp932);
// UTF-16 code units in the given byte order, without a byte order mark.
std::string ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace orvo::test
