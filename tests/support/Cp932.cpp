/*
 * Wraps one iconv call per conversion; the public functions differ only in the encoding names they
 * pass.
 */
#include "Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace orvo::test {
namespace {

std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    // Leaves room for growth: a one-byte half-width katakana becomes three bytes in UTF-8.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Saved first, because iconv_close may change errno.
    const int error = errno;
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || srcLeft != 0)
        throw std::runtime_error(std::string("iconv failed on ") + from + " text, errno " +
                                 std::to_string(error));
    // Cuts the unused rest: "ab" to UTF-16 leaves 20 of 24 bytes, so 4 stay.
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::string ToCp932(std::string_view utf8) {
    return Convert(utf8, "CP932", "UTF-8");
}

std::string FromCp932(std::string_view cp932) {
    return Convert(cp932, "UTF-8", "CP932");
}

std::string ToUtf16(std::string_view utf8, bool bigEndian) {
    // Naming the byte order keeps iconv from writing a mark.
    return Convert(utf8, bigEndian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
}

}  // namespace orvo::test
