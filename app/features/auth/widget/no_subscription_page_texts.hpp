/*
 * Holds the no-subscription screen's Russian texts as inline constants, so files that include them
 * share one object for each.
 */
#pragma once

#include <QString>

namespace quillon::no_subscription_page_texts {

// The no-subscription screen's fixed texts, the same in every language.
inline const QString barTitle = QStringLiteral(u"Подписка");
inline const QString refresh = QStringLiteral(u"Обновить");
inline const QString signOut = QStringLiteral(u"Выйти");
inline const QString title = QStringLiteral(u"У вас пока нет подписки");
// The compiler joins the two pieces into one text, so the space between the words has to stand
// inside the first piece.
inline const QString lead = QStringLiteral(
    u"Чтобы открыть quillon в большой интернет, оформите подписку на сайте. Возвращайтесь в "
    u"приложение после оплаты - оно само подхватит конфиг.");
inline const QString subscribe = QStringLiteral(u"Оформить подписку");
inline const QString alreadyPaid = QStringLiteral(u"Я уже оплатил — проверить");
// This prefix and the next end in a space, as the e-mail or the date is appended directly.
inline const QString accountPrefix = QStringLiteral(u"Аккаунт: ");
inline const QString lastActivePrefix = QStringLiteral(u"Последняя подписка была активна до ");

}  // namespace quillon::no_subscription_page_texts
