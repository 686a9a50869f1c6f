#include "core/localization/app_locale_utils.hpp"

#include <QLocale>
#include <QRegularExpression>

namespace quillon {

namespace {

// Deprecated codes and their preferred values in the IANA language subtag
// registry.
QString preferredLanguage(const QString& code) {
    static const std::pair<const char*, const char*> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
    };
    for (const auto& [from, to] : replaced)
        if (code == QLatin1String(from)) return QString::fromLatin1(to);
    return code;
}

QString preferredCountry(const QString& code) {
    static const std::pair<const char*, const char*> replaced[] = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    for (const auto& [from, to] : replaced)
        if (code == QLatin1String(from)) return QString::fromLatin1(to);
    return code;
}

QString countryOf(AppLocale locale) { return locale.countryCode().value_or(QString()); }

}  // namespace

QString PlatformLocale::toString() const {
    QString out = language;
    if (!script.isEmpty()) out += u'_' + script;
    if (!country.isEmpty()) out += u'_' + country;
    return out;
}

AppLocaleUtils::AppLocaleUtils(DeviceLocaleSource source) : m_source(std::move(source)) {}

const AppLocaleUtils& AppLocaleUtils::instance() {
    static const AppLocaleUtils utils;
    return utils;
}

QList<PlatformLocale> AppLocaleUtils::supportedLocales() {
    QList<PlatformLocale> out;
    for (const auto locale : AppLocale::values()) out.append({locale.languageCode(), {}, countryOf(locale)});
    return out;
}

AppLocale AppLocaleUtils::findDeviceLocale(const PlatformLocale& device) {
    const auto language = preferredLanguage(device.language.toLower());
    const auto country = preferredCountry(device.country.toUpper());
    const auto& all = AppLocale::values();

    if (device.script.isEmpty())
        for (const auto locale : all)
            if (locale.languageCode() == language && countryOf(locale) == country) return locale;

    QList<AppLocale> sameLanguage;
    for (const auto locale : all)
        if (locale.languageCode() == language) sameLanguage.append(locale);

    if (sameLanguage.size() == 1) return sameLanguage.front();
    if (sameLanguage.isEmpty()) {
        for (const auto locale : all)
            if (countryOf(locale) == country) return locale;
        return AppLocale::base();
    }
    if (!country.isEmpty())
        for (const auto locale : sameLanguage)
            if (countryOf(locale) == country) return locale;
    return sameLanguage.front();
}

PlatformLocale AppLocaleUtils::systemLocale() {
    // The POSIX locale as the user set it: Qt would replace a pair it has no
    // data for (de_BR becomes de_DE), which loses the country.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = qEnvironmentVariable(variable);
        if (value.isEmpty()) continue;
        if (auto parsed = parsePosixLocale(value)) return *parsed;
        break;
    }
    const QLocale system = QLocale::system();
    PlatformLocale out;
    out.language = QLocale::languageToCode(system.language());
    if (system.territory() != QLocale::AnyTerritory) out.country = QLocale::territoryToCode(system.territory());
    // Qt always fills in a likely script; only one the locale's name spells
    // out counts as the device's own.
    const auto parts = system.bcp47Name().split(u'-');
    if (parts.size() > 1 && parts[1].size() == 4) out.script = parts[1];
    return out;
}

std::optional<PlatformLocale> AppLocaleUtils::parsePosixLocale(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral(
        "^([A-Za-z]{2,3})(?:[_-]([A-Za-z]{4}))?(?:[_-]([A-Za-z]{2}|[0-9]{3}))?(?:\\.[^@]*)?(?:@(.*))?$"));
    const auto match = pattern.match(name);
    if (!match.hasMatch()) return std::nullopt;
    PlatformLocale out{match.captured(1).toLower(), match.captured(2), match.captured(3).toUpper()};
    if (out.script.isEmpty()) {
        const auto modifier = match.captured(4);
        if (modifier == u"latin") out.script = QStringLiteral("Latn");
        if (modifier == u"cyrillic") out.script = QStringLiteral("Cyrl");
    }
    return out;
}

}  // namespace quillon
