#pragma once

#include "core/localization/plural_rules.hpp"
#include "core/localization/text_function.hpp"
#include "core/localization/text_span.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace quillon {

// A table that cannot be read or does not fit the English key tree.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EntryKind { text, composed, parameterised, plural, rich };

// Gives the current text of a key by its English index; the catalogue root
// answers it through typed access, so composed texts follow the locale.
class TextResolver {
public:
    virtual QString textAt(int index) const = 0;

protected:
    ~TextResolver() = default;
};

// One key of a table and its value. Texts are templates of literal pieces,
// `${name}` parameters and `@{key}` references to another key's text.
class CatalogueEntry {
public:
    const QString& key() const { return m_key; }
    // Position of the key in the English table.
    int index() const { return m_index; }
    EntryKind kind() const { return m_kind; }
    const QStringList& parameters() const { return m_parameters; }

    // Text, composed and parameterised entries.
    QString text(const TextResolver& root, const TextArgs& args = {}) const;
    QString plural(const TextResolver& root, QStringView language, double n) const;
    TextSpan rich(const TextResolver& root, const SpanBuilders& builders) const;

private:
    friend class CatalogueTable;
    struct Piece {
        enum class Kind { literal, parameter, reference };
        Kind kind;
        QString text;     // literal text, parameter name or referenced key
        int target = -1;  // English index of a referenced key
    };
    using Template = std::vector<Piece>;
    struct Span {
        QString link;  // builder name; empty for fixed text
        Template text;
    };

    static QString render(const Template& t, const TextResolver& root, const TextArgs& args);

    QString m_key;
    int m_index = -1;
    EntryKind m_kind = EntryKind::text;
    QStringList m_parameters;
    Template m_text;
    std::array<std::optional<Template>, 6> m_forms;
    PluralFormSet m_available{};
    std::vector<Span> m_spans;
};

// The texts of one locale in key-tree order, found by exact key. The English
// table holds every key; a locale's table holds the keys it translates, each
// of the same kind as in English (a composed English text may be held whole).
class CatalogueTable {
public:
    // Reads a nested table; `english` is null when reading the English table
    // itself. Throws CatalogueError.
    static std::shared_ptr<const CatalogueTable> parse(const QByteArray& json, QString pluralLanguage,
                                                       std::shared_ptr<const CatalogueTable> english);

    // The language whose plural rule the table's plural texts use.
    const QString& pluralLanguage() const { return m_pluralLanguage; }
    const std::vector<CatalogueEntry>& entries() const { return m_entries; }
    const CatalogueEntry* find(QStringView key) const;
    // The entry of the key at this English index, or null when the table
    // lacks it.
    const CatalogueEntry* atIndex(int englishIndex) const {
        const int at = m_byEnglishIndex[static_cast<size_t>(englishIndex)];
        return at < 0 ? nullptr : &m_entries[static_cast<size_t>(at)];
    }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(QStringView key) const noexcept { return qHash(key); }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    class Reader;

    QString m_pluralLanguage;
    std::shared_ptr<const CatalogueTable> m_english;
    std::vector<CatalogueEntry> m_entries;
    std::vector<int> m_byEnglishIndex;
    std::unordered_map<QString, int, KeyHash, KeyEqual> m_positions;
};

}  // namespace quillon
