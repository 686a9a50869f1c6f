/*
 * Finds the catalogue locale that best fits the device. The device's locale comes from the source
 * given to the constructor, by default systemLocale(), which tries the POSIX variables before it
 * asks Qt. findDeviceLocale() then brings the codes to one case, replaces deprecated ones and goes
 * from the exact match to looser ones, so it ends with a locale whatever the input. The matching
 * itself keeps no state and can be called with a locale directly.
 */
#include "core/localization/app_locale_utils.hpp"

#include <QList>
#include <QLocale>

#include <algorithm>

namespace quillon {

namespace {

// Deprecated codes and their preferred values in the IANA language subtag
// registry.
QString preferredLanguage(const QString& code) {
    // Codes are compared as they stand, so the caller lower-cases first: "in" becomes "id", which
    // the catalogue has, while "IN" would come back unchanged.
    static const std::pair<const char*, const char*> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
    };
    for (const auto& [from, to] : replaced)
        if (code == QLatin1String(from)) return QString::fromLatin1(to);
    return code;
}

// Expects upper case, for the same reason.
QString preferredCountry(const QString& code) {
    static const std::pair<const char*, const char*> replaced[] = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    for (const auto& [from, to] : replaced)
        if (code == QLatin1String(from)) return QString::fromLatin1(to);
    return code;
}

// An absent country becomes an empty text, so it equals the empty country of a device locale.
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

// With several locales of the language the country decides, and failing that the first in list
// order: "zh_TW" gives zhTw, but "zh_HK" gives zhCn.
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
        // No locale has the language, so the country alone may choose: "de_BR" gives ptBr. An
        // empty country equals that of the first locale without one, which is English, so plain
        // "de" gives en.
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
        // The first variable that is set decides alone: with LC_ALL=C and LANG=fr_FR the loop
        // stops at "C", which does not parse, and Qt is asked instead.
        break;
    }
    const QLocale system = QLocale::system();
    PlatformLocale out;
    out.language = QLocale::languageToCode(system.language());
    if (system.territory() != QLocale::AnyTerritory) out.country = QLocale::territoryToCode(system.territory());
    // Qt always fills in a likely script; only one the locale's name spells
    // out counts as the device's own.
    const auto parts = system.bcp47Name().split(u'-');
    // In "zh-Hant-TW" the second part has four characters and is the script; in "pt-BR" it has
    // two, so the script stays empty.
    if (parts.size() > 1 && parts[1].size() == 4) out.script = parts[1];
    return out;
}

std::optional<PlatformLocale> AppLocaleUtils::parsePosixLocale(const QString& name) {
    // language[_Script][_COUNTRY][.codeset][@modifier], "-" also separating;
    // read by hand: the regular expression engine would be loaded at start
    // for this alone.
    const qsizetype at = name.indexOf(u'@');
    // The modifier is cut off first, then the codeset: "sr_RS.UTF-8@latin" leaves "sr_RS" as core
    // and "latin" as modifier. The views point into `name`, so what is kept must be copied out.
    const QStringView head = QStringView(name).first(at < 0 ? name.size() : at);
    const QStringView modifier = at < 0 ? QStringView() : QStringView(name).sliced(at + 1);
    const qsizetype dot = head.indexOf(u'.');
    const QStringView core = dot < 0 ? head : head.first(dot);

    const auto all = [](QStringView part, auto test) {
        return std::all_of(part.begin(), part.end(), test);
    };
    const auto letter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isLanguage = [&](QStringView part) {
        return (part.size() == 2 || part.size() == 3) && all(part, letter);
    };
    const auto isScript = [&](QStringView part) { return part.size() == 4 && all(part, letter); };
    const auto isCountry = [&](QStringView part) {
        return (part.size() == 2 && all(part, letter)) || (part.size() == 3 && all(part, digit));
    };

    QList<QStringView> parts;
    // Appends at least one part even for an empty name, so parts[0] exists. A separator at the end
    // adds an empty part, which fails the tests below: "pt_" is refused.
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < core.size() && core[end] != u'_' && core[end] != u'-') ++end;
        parts.append(core.sliced(start, end - start));
        if (end == core.size()) break;
        start = end + 1;
    }
    if (parts.size() > 3 || !isLanguage(parts[0])) return std::nullopt;
    PlatformLocale out{parts[0].toString().toLower(), QString(), QString()};
    if (parts.size() == 3) {
        // With three parts the order is fixed, script before country. The script keeps its case,
        // while the country is upper-cased.
        if (!isScript(parts[1]) || !isCountry(parts[2])) return std::nullopt;
        out.script = parts[1].toString();
        out.country = parts[2].toString().toUpper();
    } else if (parts.size() == 2) {
        if (isScript(parts[1])) out.script = parts[1].toString();
        else if (isCountry(parts[1])) out.country = parts[1].toString().toUpper();
        else return std::nullopt;
    }
    // A script written in the name wins over the modifier, and other modifiers, such as "euro",
    // change nothing.
    if (out.script.isEmpty()) {
        if (modifier == u"latin") out.script = QStringLiteral("Latn");
        if (modifier == u"cyrillic") out.script = QStringLiteral("Cyrl");
    }
    return out;
}

}  // namespace quillon
