// Which characters of a text a Japanese system outside Windows may not show: those outside JIS
// X 0208 (the Windows-only NEC and IBM extensions such as ① and ㈱, user-defined characters,
// half-width katakana, and characters CP932 cannot hold at all).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvo {

// Characters of a text, each once, in the order they first appear.
struct CharacterSet {
    std::string text;                 // UTF-8
    std::unordered_set<char32_t> in;  // what `text` holds
};

class CJisX0208Check {
public:
    CJisX0208Check();
    // Adds the characters of `utf8` outside JIS X 0208 (ASCII counts as inside) to `out`.
    void CollectOutside(std::string_view utf8, CharacterSet& out);
    bool IsOutside(char32_t cp);

private:
    std::vector<std::uint8_t> known_;  // per BMP code point: 0 unknown, 1 inside, 2 outside
};

}  // namespace orvo
