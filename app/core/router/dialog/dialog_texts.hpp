#pragma once

#include <QString>

namespace quillon::dialog_texts {

// The sign-out question, the same in every language.
inline const QString kSignOutTitle = QStringLiteral("Выйти из аккаунта?");
inline const QString kSignOutMessage = QStringLiteral(
    "Подключение прервётся, а ключ подписки будет удалён с устройства. Войдите снова в любой момент.");

// The links of the WARP consent and the pages they open.
inline const QString kWarpTermsLink = QStringLiteral("warp-terms-of-service");
inline const QString kWarpPrivacyLink = QStringLiteral("warp-privacy-policy");
inline const QString kWarpTermsUrl = QStringLiteral("https://www.cloudflare.com/application/terms/");
inline const QString kWarpPrivacyUrl = QStringLiteral("https://www.cloudflare.com/application/privacypolicy/");

// The route the experimental notice's settings row leads to.
inline const QString kSettingsRouteName = QStringLiteral("settings");

}  // namespace quillon::dialog_texts
