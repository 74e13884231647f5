/*
 * Checks that a known errno gives the system's own message and an unknown number a fixed text
 * ending in that number.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "ErrnoText.h"
#include "core/base/ErrorText.h"

namespace orvo {
namespace {

TEST(ErrorText, SystemTextWithLineBreakOrFixedFallback) {
    EXPECT_EQ(test::SysText(ENOSPC), SystemErrorText(ENOSPC));
    EXPECT_EQ("予期しないエラーが発生しました。\nエラーコード = 98765", SystemErrorText(98765));
}

}  // namespace
}  // namespace orvo
