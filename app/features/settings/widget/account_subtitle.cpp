/*
 * Joins the e-mail and the subscription's end date into one text, with the date's day and format
 * left to localDateText().
 */
#include "features/settings/widget/account_subtitle.hpp"

#include "core/model/local_date.hpp"
#include "features/settings/widget/settings_texts.hpp"

#include <QStringList>

namespace quillon {

std::optional<QString> accountSubtitle(const AuthState& auth, const SubscriptionState& subscription,
                                       const DateTime& now) {
    QStringList lines;
    if (const auto* in = auth.as<AuthSignedIn>(); in && in->email) lines << *in->email;
    const auto& summary = subscription.summary();
    if (summary && summary->expiresAt) {
        const QString date = localDateText(*summary->expiresAt);
        // The time passed in decides only the wording before the date; the date itself is the same
        // for an active and an ended subscription.
        lines << (summary->isActive(now) ? settings_texts::kSubscriptionUntil : settings_texts::kSubscriptionExpired) +
                     date;
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quillon
