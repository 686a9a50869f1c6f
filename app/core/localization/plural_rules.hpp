#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quillon {

enum class PluralForm { zero, one, two, few, many, other };

// Which plural forms an entry supplies, indexed by PluralForm.
using PluralFormSet = std::array<bool, 6>;

// The catalogue's own cardinal plural rules; they differ from CLDR on purpose.
// Every language gives zero for a count of 0. English and Spanish: 1 is one,
// anything else other. French: a whole part of 1 is one, a whole non-zero
// multiple of a million many, anything else other. Russian: the CLDR rule.
// Every other language gets the fallback rule (1 is one, anything else
// other) and a console warning, since the catalogue has no rule for it.
class PluralRules {
public:
    // The category of `n` by the language's rule (the language may carry a
    // country, "pt_BR"; only the language counts).
    static PluralForm category(QStringView language, double n);

    // The form an entry uses for `n`: the rule's category when the entry has
    // it, else other; nothing when the entry lacks other too (the caller then
    // shows the count itself).
    static std::optional<PluralForm> choose(QStringView language, double n, const PluralFormSet& available);

    // How a count is written into a text: whole numbers without decimals.
    static QString countText(double n);
};

}  // namespace quillon
