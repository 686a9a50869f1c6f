/*
 * Turns a JSON table of texts into a flat list of checked entries, and renders them. The reader
 * walks the nested objects, joins their names into dotted keys and cuts templates into literal,
 * parameter and reference pieces. Only after the whole walk are entries matched with English by
 * key and references turned into English indexes. Rendering joins the pieces again and asks the
 * given root for each referenced text. A fault in the table throws a CatalogueError, so parse()
 * hands out no half-read table.
 */
#include "core/localization/catalogue_table.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace quillon {

namespace {

using Json = nlohmann::ordered_json;

QString q(const std::string& s) { return QString::fromStdString(s); }

[[noreturn]] void failAt(const QString& key, const QString& why) {
    throw CatalogueError(QStringLiteral("\"%1\": %2").arg(key, why).toStdString());
}

// A form's place here is its index in m_forms and m_available: "few" is 3. plural() indexes
// m_forms by the number of the chosen form, so this order must match that enum's.
constexpr std::array<const char*, 6> kFormNames{"zero", "one", "two", "few", "many", "other"};

}  // namespace

QString CatalogueEntry::render(const Template& t, const TextResolver& root, const TextArgs& args) {
    // A text of one literal piece needs no joining and is returned as it is.
    if (t.size() == 1 && t.front().kind == Piece::Kind::literal) return t.front().text;
    QString out;
    for (const auto& piece : t) {
        switch (piece.kind) {
            case Piece::Kind::literal: out += piece.text; break;
            case Piece::Kind::parameter: out += args.value(piece.text).toString(); break;
            // The target is an English index, filled in by resolve(); the root decides which
            // table's text stands there.
            case Piece::Kind::reference: out += root.textAt(piece.target); break;
        }
    }
    return out;
}

QString CatalogueEntry::text(const TextResolver& root, const TextArgs& args) const {
    return render(m_text, root, args);
}

QString CatalogueEntry::plural(const TextResolver& root, QStringView language, double n) const {
    const auto count = PluralRules::countText(n);
    const auto form = PluralRules::choose(language, n, m_available);
    if (!form) return count;
    // choose() gets the set of available forms, and the dereference relies on it picking one of
    // them. The count goes in as text, under the entry's parameter name.
    return render(*m_forms[static_cast<size_t>(*form)], root, TextArgs{{m_parameters.value(0), count}});
}

TextSpan CatalogueEntry::rich(const TextResolver& root, const SpanBuilders& builders) const {
    TextSpan out;
    out.children.reserve(m_spans.size());
    for (const auto& span : m_spans) {
        auto shown = render(span.text, root, {});
        // A span without a link name is fixed text. A linked one goes to the builder of that name,
        // so the caller must supply one for each link.
        if (span.link.isEmpty())
            out.children.push_back(TextSpan::fixed(std::move(shown)));
        else
            out.children.push_back(builders.at(span.link)(std::move(shown)));
    }
    return out;
}

// Walks the nested table in order, then checks every entry against English.
class CatalogueTable::Reader {
public:
    explicit Reader(CatalogueTable& table) : m_table(table) {}

    void read(const Json& root) {
        if (!root.is_object()) throw CatalogueError("a table is a JSON object");
        walk(root, QString());
        const auto& english = m_table.m_english ? *m_table.m_english : m_table;
        // The English table has no other to compare with and serves as its own reference: its size
        // is known only now, after the walk.
        const auto englishSize = m_table.m_english ? m_table.m_english->m_entries.size() : m_table.m_entries.size();
        // -1 marks an English key that this table has no entry for.
        m_table.m_byEnglishIndex.assign(englishSize, -1);
        for (size_t i = 0; i < m_table.m_entries.size(); ++i) {
            auto& entry = m_table.m_entries[i];
            if (m_table.m_english) {
                const auto* base = english.find(entry.m_key);
                if (!base) failAt(entry.m_key, QStringLiteral("not a key of the catalogue"));
                // The entry takes the English index in place of its own position: if the first
                // entry here is the tenth in English, m_index goes from 0 to 9 and
                // m_byEnglishIndex[9] becomes 0.
                entry.m_index = base->m_index;
                checkAgainst(entry, *base);
            }
            m_table.m_byEnglishIndex[static_cast<size_t>(entry.m_index)] = static_cast<int>(i);
        }
        // Comes last because a reference may point to a key further down: in the English table the
        // target is found only once all entries are read.
        for (auto& entry : m_table.m_entries) resolveReferences(entry, english);
    }

private:
    void walk(const Json& node, const QString& path) {
        for (const auto& [name, value] : node.items()) {
            const auto segment = q(name);
            // A dot within a name would make keys ambiguous: "a.b" at the top and "b" inside "a"
            // would both give "a.b".
            if (segment.contains(u'.')) failAt(path, QStringLiteral("segment \"%1\" holds a dot").arg(segment));
            const auto key = path.isEmpty() ? segment : path + u'.' + segment;
            if (value.is_string()) {
                // A bare string is taken literally, without looking for placeholders: "${x}" would
                // be shown as written. Texts with placeholders need a "$kind".
                add(key, EntryKind::text).m_text = {{Piece::Kind::literal, q(value.get<std::string>()), -1}};
            } else if (value.is_object() && value.contains("$kind")) {
                // Tested before the plain object, since "$kind" is what tells an entry from a
                // namespace.
                readSpecial(key, value);
            } else if (value.is_object()) {
                // An empty path stands for the top level, so the keys inside a top-level namespace
                // without a name would pass for top-level keys.
                if (segment.isEmpty()) failAt(key, QStringLiteral("a namespace needs a name"));
                if (value.empty()) failAt(key, QStringLiteral("empty namespace"));
                walk(value, key);
            } else {
                failAt(key, QStringLiteral("a value is a text or an object"));
            }
        }
    }

    CatalogueEntry& add(const QString& key, EntryKind kind) {
        if (m_table.m_positions.contains(key)) failAt(key, QStringLiteral("listed twice"));
        // Taken before the entry is appended, so the size is its position: 0 for the first, the
        // same number m_index gets below.
        m_table.m_positions.emplace(key, static_cast<int>(m_table.m_entries.size()));
        auto& entry = m_table.m_entries.emplace_back();
        entry.m_key = key;
        entry.m_kind = kind;
        entry.m_index = static_cast<int>(m_table.m_entries.size()) - 1;
        return entry;
    }

    static QString stringField(const QString& key, const Json& value, const char* field) {
        if (!value.contains(field) || !value[field].is_string())
            failAt(key, QStringLiteral("needs the text field \"%1\"").arg(QLatin1String(field)));
        return q(value[field].get<std::string>());
    }

    void readSpecial(const QString& key, const Json& value) {
        const auto kind = stringField(key, value, "$kind");
        if (kind == u"composed") {
            auto& e = add(key, EntryKind::composed);
            // With no parameters given, a ${name} fails here as unknown; a composed text can only
            // use @{key}.
            e.m_text = parseTemplate(key, stringField(key, value, "text"), {});
        } else if (kind == u"param") {
            auto& e = add(key, EntryKind::parameterised);
            e.m_parameters = parameterNames(key, value);
            e.m_text = parseTemplate(key, stringField(key, value, "text"), e.m_parameters);
        } else if (kind == u"plural") {
            auto& e = add(key, EntryKind::plural);
            // The count is called "n" unless "param" names it. checkAgainst() wants the same name
            // as in English, so a locale must repeat a name that English changes.
            e.m_parameters = {value.contains("param") ? stringField(key, value, "param") : QStringLiteral("n")};
            if (!value.contains("forms") || !value["forms"].is_object())
                failAt(key, QStringLiteral("a plural text needs its forms"));
            for (const auto& [form, text] : value["forms"].items()) {
                const auto at = std::find(kFormNames.begin(), kFormNames.end(), form);
                if (at == kFormNames.end() || !text.is_string())
                    failAt(key, QStringLiteral("bad plural form \"%1\"").arg(q(form)));
                const auto i = static_cast<size_t>(at - kFormNames.begin());
                e.m_forms[i] = parseTemplate(key, q(text.get<std::string>()), e.m_parameters);
                // Marks the form as one that plural() may choose; forms left out stay unmarked and
                // have no template.
                e.m_available[i] = true;
            }
        } else if (kind == u"rich") {
            auto& e = add(key, EntryKind::rich);
            if (!value.contains("spans") || !value["spans"].is_array())
                failAt(key, QStringLiteral("a rich text needs its spans"));
            for (const auto& span : value["spans"]) {
                if (span.is_string()) {
                    // The empty link name marks a span as plain text.
                    e.m_spans.push_back({QString(), parseTemplate(key, q(span.get<std::string>()), {})});
                    continue;
                }
                // A span that is neither a text nor an object leaves the name empty, and so fails
                // the check below.
                const auto link = span.is_object() ? stringField(key, span, "link") : QString();
                if (link.isEmpty() || e.m_parameters.contains(link))
                    failAt(key, QStringLiteral("each link span needs its own builder name"));
                e.m_parameters << link;
                e.m_spans.push_back({link, parseTemplate(key, stringField(key, span, "text"), {})});
            }
        } else {
            failAt(key, QStringLiteral("unknown kind \"%1\"").arg(kind));
        }
    }

    QStringList parameterNames(const QString& key, const Json& value) const {
        QStringList names;
        if (value.contains("params")) {
            const auto& params = value["params"];
            // An object gives its keys, and their values are not read; an array gives its texts.
            // An array item that is no text becomes an empty name, which the check below refuses.
            if (params.is_object())
                for (const auto& [name, type] : params.items()) names << q(name);
            else if (params.is_array())
                for (const auto& name : params) names << (name.is_string() ? q(name.get<std::string>()) : QString());
            if (names.isEmpty() || names.contains(QString()))
                failAt(key, QStringLiteral("bad parameter list"));
        } else if (m_table.m_english) {
            // A locale may leave the list out and take the English one. It is needed already here,
            // because parseTemplate() checks names before checkAgainst() runs.
            if (const auto* base = m_table.m_english->find(key)) names = base->m_parameters;
        }
        if (names.isEmpty()) failAt(key, QStringLiteral("a parameterised text needs its parameters"));
        return names;
    }

    // Cuts "Hi ${name}!" into the literal "Hi ", the parameter "name" and the literal "!". A "$"
    // or "@" with no brace after it, and a "}" outside a placeholder, stay literal.
    static CatalogueEntry::Template parseTemplate(const QString& key, const QString& text, const QStringList& params) {
        CatalogueEntry::Template out;
        QString literal;
        qsizetype i = 0;
        while (i < text.size()) {
            const bool opens = i + 1 < text.size() && text[i + 1] == u'{' && (text[i] == u'$' || text[i] == u'@');
            if (!opens) {
                literal += text[i++];
                continue;
            }
            const auto close = text.indexOf(u'}', i + 2);
            if (close < 0) failAt(key, QStringLiteral("unclosed placeholder"));
            // In "Hi ${name}!" the "$" is at 3 and the "}" at 9, so the name starts at 5 and is 9
            // - 3 - 2 = 4 long.
            const auto name = text.mid(i + 2, close - i - 2);
            if (name.isEmpty()) failAt(key, QStringLiteral("empty placeholder"));
            // Only parameters can be checked now; the key in an @{key} is left to resolve(), when
            // the English table is complete.
            if (text[i] == u'$' && !params.contains(name))
                failAt(key, QStringLiteral("unknown parameter \"%1\"").arg(name));
            if (!literal.isEmpty()) out.push_back({Piece::Kind::literal, std::exchange(literal, {}), -1});
            out.push_back({text[i] == u'$' ? Piece::Kind::parameter : Piece::Kind::reference, name, -1});
            i = close + 1;
        }
        // An empty text still gives one empty literal, so the result has at least one piece.
        if (!literal.isEmpty() || out.empty()) out.push_back({Piece::Kind::literal, literal, -1});
        return out;
    }

    static void checkAgainst(CatalogueEntry& entry, const CatalogueEntry& base) {
        // Where English composes a text from references, a locale may write it out whole. The
        // reverse, a composed entry for a plain English text, is refused.
        const bool wholeForComposed = base.m_kind == EntryKind::composed && entry.m_kind == EntryKind::text;
        if (entry.m_kind != base.m_kind && !wholeForComposed)
            failAt(entry.m_key, QStringLiteral("not of the English kind"));
        if (entry.m_kind == EntryKind::parameterised || entry.m_kind == EntryKind::plural) {
            const std::set<QString> mine(entry.m_parameters.begin(), entry.m_parameters.end());
            const std::set<QString> theirs(base.m_parameters.begin(), base.m_parameters.end());
            if (mine != theirs) failAt(entry.m_key, QStringLiteral("parameters differ from English"));
            // The names were compared as sets, so a locale may list them in another order; from
            // here on the English order holds.
            entry.m_parameters = base.m_parameters;
        }
        // Links are compared as lists, so they must also come in the English order.
        if (entry.m_kind == EntryKind::rich && entry.m_parameters != base.m_parameters)
            failAt(entry.m_key, QStringLiteral("links differ from English"));
    }

    static void resolve(const QString& key, CatalogueEntry::Template& t, const CatalogueTable& english) {
        for (auto& piece : t) {
            if (piece.kind != Piece::Kind::reference) continue;
            // Looked up in English even for another locale's table, so a text may refer to a key
            // its own table lacks.
            const auto* target = english.find(piece.text);
            // Only plain texts may be referenced, so references never loop.
            if (!target || target->m_kind != EntryKind::text)
                failAt(key, QStringLiteral("\"%1\" is not a plain text of the catalogue").arg(piece.text));
            piece.target = target->m_index;
        }
    }

    static void resolveReferences(CatalogueEntry& entry, const CatalogueTable& english) {
        // Plural and rich entries leave m_text empty, so this does nothing for them; their
        // templates are in the forms and spans below.
        resolve(entry.m_key, entry.m_text, english);
        for (auto& form : entry.m_forms)
            if (form) resolve(entry.m_key, *form, english);
        for (auto& span : entry.m_spans) resolve(entry.m_key, span.text, english);
    }

    using Piece = CatalogueEntry::Piece;
    CatalogueTable& m_table;
};

std::shared_ptr<const CatalogueTable> CatalogueTable::parse(const QByteArray& json, QString pluralLanguage,
                                                            std::shared_ptr<const CatalogueTable> english) {
    Json doc;
    try {
        doc = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        // Callers that catch only CatalogueError would miss the JSON library's own exception, so
        // it is rethrown as one, with its message kept.
        throw CatalogueError(std::string("not a JSON table: ") + e.what());
    }
    auto table = std::make_shared<CatalogueTable>();
    table->m_pluralLanguage = std::move(pluralLanguage);
    // Set before the reader starts, which consults it while walking and while checking; null means
    // that this table is the English one.
    table->m_english = std::move(english);
    Reader(*table).read(doc);
    return table;
}

// Gives the entry by its position in this table, which may differ from its English index, or null
// for an unknown key.
const CatalogueEntry* CatalogueTable::find(QStringView key) const {
    const auto it = m_positions.find(key);
    return it == m_positions.end() ? nullptr : &m_entries[static_cast<size_t>(it->second)];
}

}  // namespace quillon
