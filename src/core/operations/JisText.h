// Which characters of a text a Japanese system outside Windows may not show: those outside JIS
// X 0208 (the Windows-only NEC and IBM extensions such as ① and ㈱, user-defined characters,
// half-width katakana, and characters CP932 cannot hold at all).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class CJisX0208Check {
public:
    CJisX0208Check();
    // The characters of `utf8` outside JIS X 0208 (ASCII counts as inside), each once, in the
    // order they first appear, appended to `out`.
    void CollectOutside(std::string_view utf8, std::string& out);
    bool IsOutside(char32_t cp);

private:
    std::vector<std::uint8_t> known_;  // per BMP code point: 0 unknown, 1 inside, 2 outside
};

}  // namespace orvo
