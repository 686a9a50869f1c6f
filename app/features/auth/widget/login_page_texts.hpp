/*
 * Holds the sign-in screen's Russian texts as inline constants, so files that include them share
 * one object for each.
 */
#pragma once

#include <QString>

namespace quillon::login_page_texts {

// The sign-in screen's fixed texts, the same in every language.
inline const QString title = QStringLiteral(u"Откройте quillon");
inline const QString lead = QStringLiteral(u"Войдите через браузер по одноразовой ссылке. Пароли не нужны.");
inline const QString signIn = QStringLiteral(u"Войти через браузер");
inline const QString opening = QStringLiteral(u"Открываем браузер…");
// Ends in a space because the site's name is appended directly; hintAfter begins with the comma
// that follows the name.
inline const QString hintBefore = QStringLiteral(u"Браузер откроет страницу ");
inline const QString hintAfter = QStringLiteral(
    u", попросит ввести email и код из письма. После успеха он автоматически вернёт вас в приложение.");
inline const QString retry =
    QStringLiteral(u"Если браузер не открылся, вернитесь в приложение и попробуйте ещё раз.");
inline const QString browserFailed = QStringLiteral(u"Не удалось открыть браузер");
// The closing space separates the prefix from a message appended to it.
inline const QString errorPrefix = QStringLiteral(u"Ошибка: ");

}  // namespace quillon::login_page_texts
