// The application's name: window title, caption of every message box, settings key.
#pragma once

namespace orvo {

inline constexpr const char* kAppName = "オルボ+ 地籍調査・地籍基本調査 納品イメージ変換ツール";

}  // namespace orvo
