/*
 * Runs IntegerOfValue over one table of texts: leading white space is skipped, one sign is
 * accepted, reading stops at the first non-digit, and values beyond int end at INT_MAX or INT_MIN.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/formats/ValueInteger.h"

namespace orvo {
namespace {

TEST(IntegerOfValue, ReadsLeadingDecimalDigitsAndClamps) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12},
        {" 12a", 12},
        {"\t\r\n\v\f 7", 7},
        {"007", 7},
        {"+8", 8},
        {"-7x", -7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"１２", 0},  // full-width digits are not digits
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    // All rows share this line, so the input is printed to tell which one failed.
    for (const auto& c : cases) EXPECT_EQ(c.expected, IntegerOfValue(c.value)) << c.value;
}

}  // namespace
}  // namespace orvo
