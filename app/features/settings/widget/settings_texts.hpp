#pragma once

#include <QString>

namespace quillon::settings_texts {

// The account tile's texts, the same in every language.
inline const QString kSignOut = QStringLiteral("Выйти из аккаунта");
inline const QString kSubscriptionUntil = QStringLiteral("Подписка до ");
inline const QString kSubscriptionExpired = QStringLiteral("Подписка истекла ");

}  // namespace quillon::settings_texts
