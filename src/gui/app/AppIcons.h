// The program's three icons, drawn in code: the application icon (128) and the two state
// icons of the deliverable list, 129 "登録しない成果" and 130 "登録対象成果" (24×24).
#pragma once

#include <QIcon>

namespace orvo {

inline constexpr int kStateIconSize = 24;

enum class AppIconId { Application = 128, NotToRegister = 129, ToRegister = 130 };

// The icon in every size it is drawn at (16..256 for the application icon, 24 for the state
// icons, also at twice the size for high-density screens). Built once per process.
const QIcon& AppIcon(AppIconId id);

// The state icon of a deliverable entry's mark.
inline const QIcon& StateIcon(bool toRegister) {
    return AppIcon(toRegister ? AppIconId::ToRegister : AppIconId::NotToRegister);
}

}  // namespace orvo
