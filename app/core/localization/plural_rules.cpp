/*
 * Picks the plural form for a count and writes the count as text. category() reduces the tag to
 * its language, settles zero and then applies that language's rule. choose() fits the result to
 * the forms an entry has.
 */
#include "core/localization/plural_rules.hpp"

#include <QDebug>

#include <cmath>

namespace quillon {

namespace {

QStringView languageOf(QStringView tag) {
    for (qsizetype i = 0; i < tag.size(); ++i)
        if (tag[i] == u'_' || tag[i] == u'-') return tag.left(i);
    return tag;
}

bool isWhole(double n) { return std::isfinite(n) && std::floor(n) == n; }

// 1 is one, anything else other; also the rule of the languages without one.
PluralForm englishRule(double n) { return n == 1 ? PluralForm::one : PluralForm::other; }

// Works on the size of the count, so 1.5 and -1 are both one; 2000000 is many.
PluralForm frenchRule(double n) {
    const double a = std::fabs(n);
    if (!std::isfinite(a)) return PluralForm::other;
    const double i = std::floor(a);
    if (i == 1) return PluralForm::one;
    if (isWhole(a) && std::fmod(i, 1000000) == 0) return PluralForm::many;
    return PluralForm::other;
}

// 21 is one but 11 is many; 22 is few but 12 is many; 1.5 is other.
PluralForm russianRule(double n) {
    const double a = std::fabs(n);
    if (!isWhole(a)) return PluralForm::other;
    const auto mod10 = static_cast<int>(std::fmod(a, 10));
    const auto mod100 = static_cast<int>(std::fmod(a, 100));
    if (mod10 == 1 && mod100 != 11) return PluralForm::one;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return PluralForm::few;
    return PluralForm::many;
}

}  // namespace

PluralForm PluralRules::category(QStringView language, double n) {
    const auto code = languageOf(language).toString().toLower();
    const bool own = code == u"en" || code == u"es" || code == u"fr" || code == u"ru";
    if (!own)
        qWarning().noquote() << QStringLiteral("no plural rule for language \"%1\", using the fallback rule").arg(code);
    // Comes before the language rules, so a Russian 0 is zero rather than many. If the entry has
    // no zero form, choose() tries other.
    if (n == 0) return PluralForm::zero;
    if (code == u"fr") return frenchRule(n);
    if (code == u"ru") return russianRule(n);
    return englishRule(n);
}

std::optional<PluralForm> PluralRules::choose(QStringView language, double n, const PluralFormSet& available) {
    auto has = [&](PluralForm f) { return available[static_cast<size_t>(f)]; };
    const PluralForm byRule = category(language, n);
    if (has(byRule)) return byRule;
    if (has(PluralForm::other)) return PluralForm::other;
    return std::nullopt;
}

QString PluralRules::countText(double n) {
    // The bound keeps the cast within qint64. Larger or fractional counts get up to 15 significant
    // digits: 2.5 stays "2.5", 1e15 becomes "1e+15".
    if (isWhole(n) && std::fabs(n) < 1e15) return QString::number(static_cast<qint64>(n));
    return QString::number(n, 'g', 15);
}

}  // namespace quillon
