/*
 * Holds the fixed Russian strings that the home widgets share, outside the generated translations,
 * so a change of language does not reach them. As inline variables they exist once in the program
 * however many sources include the header. They are set up during static initialisation, so other
 * globals should not count on them being ready.
 */
#pragma once

#include <QString>

// The home screen's own texts: the connection control, the device card and
// the approval dialog speak Russian in every language.
namespace quillon::home_texts {

inline const QString disconnectedTitle = QStringLiteral("За окном дождливо");
inline const QString disconnectedSubtitle = QStringLiteral("Нажмите, чтобы подключиться");
inline const QString connectingTitle = QStringLiteral("Тучи расходятся…");
// One space keeps the line.
inline const QString connectingSubtitle = QStringLiteral(" ");
inline const QString connectedTitle = QStringLiteral("Ясно. Свежий воздух");
inline const QString connectedSubtitle = QStringLiteral("Защищённое соединение");
inline const QString errorTitle = QStringLiteral("Ставни заклинило");
inline const QString errorSubtitle = QStringLiteral("Тапните, чтобы попробовать снова");

inline const QString devicesTitle = QStringLiteral("Устройства");
inline const QString onlineDevices = QStringLiteral("Онлайн устройств");
inline const QString deviceLimit = QStringLiteral("Лимит устройств");
inline const QString noValue = QStringLiteral("—");
inline const QString refresh = QStringLiteral("Обновить");
inline const QString refreshTooltip = QStringLiteral("Обновить данные об устройствах");
inline const QString atLimit =
    QStringLiteral("Подключено максимальное количество устройств одновременно.");
// This text ends with a space and the next one begins with one, so a number can stand between them
// as it is: "Можно обновить через 12 сек."
inline const QString refreshIn = QStringLiteral("Можно обновить через ");
inline const QString seconds = QStringLiteral(" сек.");
inline const QString updated = QStringLiteral("Данные обновлены");

inline const QString approvalTitle = QStringLiteral("Требуется разрешение системы");
// The pieces are joined by the compiler without a separator, so the space at the end of a piece is
// part of the text.
inline const QString approvalText = QStringLiteral(
    "macOS блокирует системное расширение Quillon до вашего разрешения. Мы уже открыли нужный "
    "раздел Системных настроек.");
// The dialog numbers the three steps 1 to 3 in the order it lists them, so the texts carry no
// numbers.
inline const QString approvalStep1 =
    QStringLiteral("В открывшемся окне найдите «Quillon» в разделе «Сетевые расширения».");
inline const QString approvalStep2 = QStringLiteral("Включите тумблер справа от Quillon.");
// Quotes the caption of the button, approvalDone; the two have to change together.
inline const QString approvalStep3 = QStringLiteral("Вернитесь сюда и нажмите «Готово».");
inline const QString approvalInfo = QStringLiteral(
    "Это разовое действие — после первого включения VPN будет подключаться автоматически.");
// Shown when the host answered and the answer was no.
inline const QString approvalNotYet = QStringLiteral(
    "Пока не вижу разрешения — проверьте, что тумблер у «Quillon» включён, и попробуйте ещё "
    "раз.");
// When the host could not be asked: the check counts as not approved.
inline const QString approvalCheckFailed = QStringLiteral(
    "Не удалось проверить разрешение — попробуйте ещё раз через несколько секунд.");
inline const QString approvalDone = QStringLiteral("Готово");

}  // namespace quillon::home_texts
