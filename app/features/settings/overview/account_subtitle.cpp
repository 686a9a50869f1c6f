/*
 * Builds the text under the account tile's title from two independent parts, the e-mail and the
 * subscription line, so each can appear without the other.
 */
#include "features/settings/overview/account_subtitle.hpp"

#include "features/settings/overview/settings_texts.hpp"

#include <QDate>
#include <QStringList>

namespace quillon {

std::optional<QString> accountSubtitle(const AuthState& auth, const SubscriptionState& subscription,
                                       const DateTime& now) {
    QStringList lines;
    if (const auto* in = auth.as<AuthSignedIn>(); in && in->email) lines << *in->email;
    const auto& summary = subscription.summary();
    if (summary && summary->expiresAt) {
        // The day is taken after conversion to local time: an expiry at 22:30 UTC on 4 March is
        // 01:30 on 5 March at UTC+3 and shows as the 5th.
        const auto f = summary->expiresAt->toLocal().fields();
        const QString date = QDate(static_cast<int>(f.year), f.month, f.day).toString(settings_texts::kDatePattern);
        lines << (summary->isActive(now) ? settings_texts::kSubscriptionUntil : settings_texts::kSubscriptionExpired) +
                     date;
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quillon
