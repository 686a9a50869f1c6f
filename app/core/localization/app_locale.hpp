#pragma once

#include "core/model/result.hpp"

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <memory>
#include <optional>

namespace quillon {

class Translations;

// A locale the catalogue speaks. Stored in the settings by its name.
class AppLocale {
public:
    enum Value { en, ar, es, fa, fr, id, ptBr, ru, tr, zhCn, zhTw };

    constexpr AppLocale(Value value = en) : m_value(value) {}  // NOLINT: the values read as locales

    // Every locale, English first.
    static const std::array<AppLocale, 11>& values();
    static AppLocale base() { return en; }
    // The locale of that name ("ptBr"), if any.
    static std::optional<AppLocale> byName(QStringView name);

    constexpr Value value() const { return m_value; }
    QString name() const;
    QString languageCode() const;
    std::optional<QString> countryCode() const;
    // Language and country joined by "_": "pt_BR".
    QString platformLocale() const;
    // "AppLocale.ptBr"
    QString toString() const;

    // The catalogue of this locale. English is built at once; any other
    // locale reads its table first (once per process), and fails when the
    // table cannot be read.
    Fallible<std::shared_ptr<const Translations>> build() const;

    constexpr bool operator==(const AppLocale&) const = default;
    constexpr auto operator<=>(const AppLocale&) const = default;

private:
    Value m_value;
};

}  // namespace quillon
