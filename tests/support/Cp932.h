// Test text in the code page of the media: UTF-8 written in the source converted to CP932
// (Windows-31J), the encoding of files declared "Shift_JIS".
#pragma once

#include <string>

namespace orvo::test {

// Throws std::runtime_error when the text is not valid UTF-8 or has no CP932 form.
std::string ToCp932(const std::string& utf8);

}  // namespace orvo::test
