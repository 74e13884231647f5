#include "core/formats/ValueInteger.h"

#include <climits>

namespace orvo {

int IntegerOfValue(std::string_view value) noexcept {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    // Accumulate as a negative number: its range holds INT_MIN.
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 - (value[i] - '0');
        if (n < INT_MIN) {
            n = INT_MIN - 1LL;  // saturated; further digits cannot bring it back
        }
    }
    if (negative) return n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return n < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-n);
}

}  // namespace orvo
